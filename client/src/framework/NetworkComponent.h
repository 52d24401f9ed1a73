#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Published so the registry is complete: socket networking; the client talks gRPC and HTTP instead.
class NetworkComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit NetworkComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("Network"); }
};

} // namespace fw
