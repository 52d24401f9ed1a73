#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Published so the registry is complete: data node tree; the system keeps its state elsewhere.
class DataNodeComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit DataNodeComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("DataNode"); }
};

} // namespace fw
