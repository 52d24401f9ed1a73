#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QMetaObject>
#include <QPointF>
#include <QQuickPaintedItem>

// The tutorial's covering image: an ink wash over the whole item with one round hole whose edge
// fades out softly. Painted rather than shaded, because the software back end has no shader
// effects. The hole is its two parameters: a centre in item coordinates and a radius, where
// MaskAllRadius darkens everything and MaskNothingRadius (or any radius whose hole contains the
// whole item) darkens nothing.
class GuideMask : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF center READ Center WRITE SetCenter NOTIFY centerChanged)
    Q_PROPERTY(qreal radius READ Radius WRITE SetRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY colorChanged)
    Q_PROPERTY(qreal feather READ Feather WRITE SetFeather NOTIFY featherChanged)

  public:
    static constexpr qreal MaskAllRadius = 0;
    static constexpr qreal MaskNothingRadius = 9999;

    explicit GuideMask(QQuickItem* parent = nullptr);

    QPointF Center() const { return m_Center; }
    void SetCenter(QPointF center);
    qreal Radius() const { return m_Radius; }
    void SetRadius(qreal radius);
    QColor Color() const { return m_Color; }
    void SetColor(const QColor& color);
    // Width of the soft edge, outside the radius, so a hole through a target's corners leaves the
    // whole target clear.
    qreal Feather() const { return m_Feather; }
    void SetFeather(qreal feather);

    // True when the current parameters leave no pixel of the item darkened.
    bool IsClear() const;

    void paint(QPainter* painter) override;

  signals:
    void centerChanged();
    void radiusChanged();
    void colorChanged();
    void featherChanged();

  protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    void Repaint();
    void FitTextureToScreen();

    QPointF m_Center;
    qreal m_Radius = MaskNothingRadius;
    QColor m_Color;
    qreal m_Feather = 40;
    QMetaObject::Connection m_WindowWidth;
    QMetaObject::Connection m_WindowHeight;
};
