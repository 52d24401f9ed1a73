#pragma once

#include <QPointer>
#include <QQuickItem>

namespace engine {

// Opacity and interactivity of a whole subtree, as one handle. A value type: copies address the
// same item, and a destroyed item makes every operation a no-op.
class OpacityGroup
{
  public:
    OpacityGroup() = default;
    explicit OpacityGroup(QQuickItem* item) : m_Item(item) {}

    bool IsValid() const { return !m_Item.isNull(); }
    QQuickItem* Item() const { return m_Item.data(); }

    float Alpha() const;
    // Clamped to [0, 1].
    void SetAlpha(float alpha);

    // Maps to the item's enabled flag, which Qt Quick applies to the whole subtree.
    bool Interactable() const;
    void SetInteractable(bool on);

    // When false, the pointer ray cast skips the whole subtree. Kept in the item's property
    // "blocksRaycasts", which a layout may also declare in QML.
    bool BlocksRaycasts() const;
    void SetBlocksRaycasts(bool on);

    static constexpr const char* BlocksRaycastsProperty = "blocksRaycasts";

  private:
    QPointer<QQuickItem> m_Item;
};

} // namespace engine
