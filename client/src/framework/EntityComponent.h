#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

// Scene entities. The client shows none, so hiding them on a scene change has nothing to do;
// the operations exist because the scene change asks for them.
class EntityComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit EntityComponent(QObject* parent = nullptr) : FrameworkComponent(parent) {}
    QString Name() const override { return QStringLiteral("Entity"); }

    void HideAllLoadingEntities() {}
    void HideAllLoadedEntities() {}
    int EntityCount() const { return 0; }
};

} // namespace fw
