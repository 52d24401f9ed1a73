#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Published so the registry is complete: virtual file systems; assets are plain files read by the resource component.
class FileSystemComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit FileSystemComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("FileSystem"); }
};

} // namespace fw
