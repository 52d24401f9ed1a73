#pragma once

#include <QElapsedTimer>
#include <deque>

#include "framework/FrameworkComponent.h"

namespace fw {

// File downloads report their received bytes here so progress texts can show a speed.
class DownloadComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit DownloadComponent(QObject* parent = nullptr);
    QString Name() const override { return QStringLiteral("Download"); }

    void ReportBytes(qint64 bytes);
    void ReportBytes(qint64 bytes, qint64 nowMs);
    // Bytes per second over the last second.
    float CurrentSpeed() const;
    float CurrentSpeed(qint64 nowMs) const;
    qint64 TotalBytes() const { return m_Total; }

  private:
    static constexpr qint64 WindowMs = 1000;
    void Trim(qint64 nowMs) const;

    QElapsedTimer m_Clock;
    mutable std::deque<std::pair<qint64, qint64>> m_Samples;
    qint64 m_Total = 0;
};

} // namespace fw
