/*
 * Keeps a sliding window of received byte counts and turns it into a speed; reporting and reading
 * both drop samples that have aged out.
 */
#include "framework/DownloadComponent.h"

namespace fw {

DownloadComponent::DownloadComponent(QObject* parent) : FrameworkComponent(parent)
{
    m_Clock.start();
}

void DownloadComponent::ReportBytes(qint64 bytes)
{
    ReportBytes(bytes, m_Clock.elapsed());
}

void DownloadComponent::ReportBytes(qint64 bytes, qint64 nowMs)
{
    if (bytes <= 0)
        return;
    m_Total += bytes;
    m_Samples.emplace_back(nowMs, bytes);
    Trim(nowMs);
}

float DownloadComponent::CurrentSpeed() const
{
    return CurrentSpeed(m_Clock.elapsed());
}

float DownloadComponent::CurrentSpeed(qint64 nowMs) const
{
    Trim(nowMs);
    qint64 sum = 0;
    for (const auto& [at, bytes] : m_Samples)
        sum += bytes;
    return float(sum) * 1000.0f / float(WindowMs);
}

void DownloadComponent::Trim(qint64 nowMs) const
{
    // With now at 1500, a sample at 500 goes and one at 501 stays. Stopping at the first younger
    // sample relies on times being reported in ascending order.
    while (!m_Samples.empty() && m_Samples.front().first <= nowMs - WindowMs)
        m_Samples.pop_front();
}

} // namespace fw
