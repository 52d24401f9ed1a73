#include "tutorial/GuideMask.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The part of `outer` that lies outside `inner` (which lies within it), as up to four rectangles:
// the bands above and below, then left and right of `inner`.
void FillAround(QPainter* painter, const QRectF& outer, const QRectF& inner, const QBrush& brush)
{
    if (inner.isEmpty()) {
        painter->fillRect(outer, brush);
        return;
    }
    const QRectF parts[] = {
        QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()),
        QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()),
        QRectF(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()),
        QRectF(inner.right(), inner.top(), outer.right() - inner.right(), inner.height()),
    };
    for (const QRectF& part : parts)
        if (part.width() > 0 && part.height() > 0)
            painter->fillRect(part, brush);
}

QRectF Square(QPointF center, qreal halfSide)
{
    return QRectF(center.x() - halfSide, center.y() - halfSide, 2 * halfSide, 2 * halfSide);
}

} // namespace

GuideMask::GuideMask(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Ink wash: the theme's ink, thin enough that the screen underneath still reads as paper.
    m_Color = Theme::Instance()->Ink();
    m_Color.setAlpha(0xB8);
}

void GuideMask::SetCenter(QPointF center)
{
    if (m_Center == center)
        return;
    m_Center = center;
    Repaint();
    emit centerChanged();
}

void GuideMask::SetRadius(qreal radius)
{
    radius = std::max<qreal>(radius, MaskAllRadius);
    if (m_Radius == radius)
        return;
    m_Radius = radius;
    Repaint();
    emit radiusChanged();
}

void GuideMask::SetColor(const QColor& color)
{
    if (m_Color == color)
        return;
    m_Color = color;
    Repaint();
    emit colorChanged();
}

void GuideMask::SetFeather(qreal feather)
{
    feather = std::max<qreal>(feather, 0);
    if (m_Feather == feather)
        return;
    m_Feather = feather;
    Repaint();
    emit featherChanged();
}

bool GuideMask::IsClear() const
{
    if (m_Radius >= MaskNothingRadius || m_Color.alpha() == 0)
        return true;
    const QRectF area = boundingRect();
    const qreal dx = std::max(std::abs(m_Center.x() - area.left()), std::abs(m_Center.x() - area.right()));
    const qreal dy = std::max(std::abs(m_Center.y() - area.top()), std::abs(m_Center.y() - area.bottom()));
    return m_Radius * m_Radius >= dx * dx + dy * dy;
}

void GuideMask::paint(QPainter* painter)
{
    // The painter node has cleared the texture to transparent, so clear parts need no painting.
    if (IsClear())
        return;
    const QRectF area = boundingRect();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    const qreal outer = m_Radius + m_Feather;
    const QRectF box = Square(m_Center, outer).intersected(area);
    if (m_Radius <= MaskAllRadius || box.isEmpty()) {
        painter->fillRect(area, m_Color);
        return;
    }
    FillAround(painter, area, box, m_Color);

    // Only the ring between the radius and the feather's end needs a per-pixel gradient; the square
    // inscribed in the hole is clear and is skipped.
    QRadialGradient edge(m_Center, outer);
    const qreal start = m_Radius / outer;
    constexpr int Steps = 6;
    edge.setColorAt(0, Qt::transparent);
    edge.setColorAt(start, Qt::transparent);
    for (int i = 1; i <= Steps; ++i) {
        const qreal t = qreal(i) / Steps;
        QColor stop = m_Color;
        stop.setAlphaF(float(m_Color.alphaF() * t * t * (3 - 2 * t)));
        edge.setColorAt(start + (1 - start) * t, stop);
    }
    FillAround(painter, box, Square(m_Center, m_Radius / M_SQRT2).intersected(box), edge);
}

void GuideMask::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        Repaint();
}

void GuideMask::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    disconnect(m_WindowWidth);
    disconnect(m_WindowHeight);
    if (value.window) {
        // The window's content item is what the stage's scale follows; resizing it rescales us.
        QQuickItem* content = value.window->contentItem();
        m_WindowWidth = connect(content, &QQuickItem::widthChanged, this, &GuideMask::Repaint);
        m_WindowHeight = connect(content, &QQuickItem::heightChanged, this, &GuideMask::Repaint);
    }
    Repaint();
}

void GuideMask::Repaint()
{
    FitTextureToScreen();
    update();
}

void GuideMask::FitTextureToScreen()
{
    // By default the texture has the item's own size; the 1080 × 1920 design shown at 40 % would
    // paint six times the pixels that reach the screen, then scale them down.
    QQuickWindow* shown = window();
    if (!shown || width() <= 0 || height() <= 0)
        return;
    const QSizeF onScreen = mapRectToScene(boundingRect()).size() * shown->effectiveDevicePixelRatio();
    const QSize size(std::max(1, qCeil(onScreen.width() - 0.01)), std::max(1, qCeil(onScreen.height() - 0.01)));
    if (size != textureSize())
        setTextureSize(size);
}
