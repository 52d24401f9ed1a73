#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Published so the registry is complete: object pools; the UI component keeps its own instance cache.
class ObjectPoolComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit ObjectPoolComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("ObjectPool"); }
};

} // namespace fw
