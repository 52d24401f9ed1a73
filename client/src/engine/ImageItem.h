#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Whoever shows images usually wants the handle too.
#include "engine/ImageElement.h"

namespace engine {

// A QML type (ImageItem) that paints an in-memory QImage, scaled to fit its rectangle while keeping
// the aspect ratio, or stretched when preserveAspect is false.
class ImageItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool preserveAspect READ PreserveAspect WRITE SetPreserveAspect NOTIFY preserveAspectChanged)
    Q_PROPERTY(bool hasImage READ HasImage NOTIFY imageChanged)
  public:
    explicit ImageItem(QQuickItem* parent = nullptr);

    QImage Image() const { return m_Image; }
    void SetImage(const QImage& image);
    bool HasImage() const { return !m_Image.isNull(); }
    bool PreserveAspect() const { return m_PreserveAspect; }
    void SetPreserveAspect(bool on);

    void paint(QPainter* painter) override;

  signals:
    void imageChanged();
    void preserveAspectChanged();

  private:
    QImage m_Image;
    bool m_PreserveAspect = true;
};

} // namespace engine
