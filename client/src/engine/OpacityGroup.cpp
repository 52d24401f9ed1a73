/*
 * Reads and writes opacity, enabled state and ray blocking directly on the wrapped item, keeping
 * no copy; without an item, getters return 0 or false and setters do nothing.
 */
#include "engine/OpacityGroup.h"

#include <QVariant>
#include <algorithm>

namespace engine {

float OpacityGroup::Alpha() const
{
    return m_Item ? static_cast<float>(m_Item->opacity()) : 0.0f;
}

void OpacityGroup::SetAlpha(float alpha)
{
    if (m_Item)
        m_Item->setOpacity(std::clamp(alpha, 0.0f, 1.0f));
}

bool OpacityGroup::Interactable() const
{
    return m_Item && m_Item->isEnabled();
}

void OpacityGroup::SetInteractable(bool on)
{
    if (m_Item)
        m_Item->setEnabled(on);
}

bool OpacityGroup::BlocksRaycasts() const
{
    if (!m_Item)
        return false;
    const QVariant value = m_Item->property(BlocksRaycastsProperty);
    // An item that lacks the property counts as blocking; only a stored false opts out.
    return !value.isValid() || value.toBool();
}

void OpacityGroup::SetBlocksRaycasts(bool on)
{
    if (m_Item)
        m_Item->setProperty(BlocksRaycastsProperty, on);
}

} // namespace engine
