#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Published so the registry is complete: finite-state machines beyond the procedure machine; none are needed.
class FsmComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit FsmComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("Fsm"); }
};

} // namespace fw
