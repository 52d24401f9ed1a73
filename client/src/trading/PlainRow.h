#pragma once

#include "ui/Prefab.h"
#include "ui/UGuiComponent.h"

#include <QList>
#include <QVariantMap>

// A row copied from a template whose texts are all set when it is made; it has no behaviour.
class PlainRow : public UGuiComponent
{
  public:
    // Shows one copy of `prefab` per entry of `rows` (the copy's properties) in `container`;
    // `upwards` stacks them from the bottom. As many rows as shown already are updated in place.
    static void Fill(const ui::Prefab<PlainRow>& prefab, QQuickItem* container, const QList<QVariantMap>& rows,
                     bool upwards = false);
};
