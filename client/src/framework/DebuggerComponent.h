#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Published so the registry is complete: debug window; the client has none, the log and the automation endpoint serve
// instead.
class DebuggerComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit DebuggerComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("Debugger"); }
};

} // namespace fw
