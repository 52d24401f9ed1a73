#pragma once

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QQuickItem>

class Guide;

// The tutorial's layer, GameEntry::GuideObject: the guide overlay and, above it, whatever the
// script shows (its message panel, a skip control). Inactive (hidden) until the tutorial runs;
// while active, nothing below it receives a pointer event except through the guide.
class GuideLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ IsActive WRITE SetActive NOTIFY activeChanged)

  public:
    // Gap between the screen's centre line and the near edge of a message panel placed opposite
    // the target, in layer units.
    static constexpr qreal MessagePanelGap = 100;

    enum class PanelPlacement {
        Centre,         // a message without a target
        OppositeTarget, // wholly in the half of the screen away from the hole's centre
    };

    explicit GuideLayer(QQuickItem* parent = nullptr);

    // GameEntry::GuideObject, when it is a guide layer.
    static GuideLayer* Current();

    bool IsActive() const { return isVisible(); }
    void SetActive(bool active);

    // The overlay of this layer (its first Guide child), found once.
    Guide* GetGuide();

    // Positions `panel` (a child of this layer or any item over it) horizontally centred, either on
    // the centre of the layer or in the half opposite the guide's hole, so it never covers the target.
    void PlaceMessagePanel(QQuickItem* panel, PanelPlacement placement);

  signals:
    void activeChanged(bool active);

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    QPointer<Guide> m_Guide;
    bool m_WasActive = false;
};
