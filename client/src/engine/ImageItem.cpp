/*
 * Paints a stored QImage into the item's rectangle. The setters schedule a repaint with update()
 * before they signal the change.
 */
#include "engine/ImageItem.h"

#include <QPainter>

namespace engine {

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ImageItem::SetImage(const QImage& image)
{
    m_Image = image;
    update();
    emit imageChanged();
}

void ImageItem::SetPreserveAspect(bool on)
{
    if (m_PreserveAspect == on)
        return;
    m_PreserveAspect = on;
    update();
    emit preserveAspectChanged();
}

void ImageItem::paint(QPainter* painter)
{
    if (m_Image.isNull() || width() <= 0 || height() <= 0)
        return;
    QRectF target(0, 0, width(), height());
    if (m_PreserveAspect) {
        // A 200x100 image in a 100x100 item is fitted to 100x50 and centred, so it is drawn from
        // (0, 25).
        const QSizeF fitted = QSizeF(m_Image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_Image);
}

} // namespace engine
