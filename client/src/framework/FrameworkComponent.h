#pragma once

#include <QObject>
#include <QString>

namespace fw {

// Common base of every framework component so the shell can hold them in one registry
// and tear them down uniformly.
class FrameworkComponent : public QObject
{
    Q_OBJECT
  public:
    explicit FrameworkComponent(QObject* parent = nullptr) : QObject(parent) {}
    ~FrameworkComponent() override = default;

    // The property name under which the component is published ("Base", "Config", ...).
    virtual QString Name() const = 0;

    // Called once by FrameworkEntry::Shutdown, in reverse registration order.
    virtual void Shutdown() {}
};

} // namespace fw
