#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

namespace engine {

// A handle on an image: an engine ImageItem (shows a QImage directly) or any item with a `source`
// url property such as Image, which gets in-memory images through the TextureProvider.
class ImageElement
{
  public:
    ImageElement() = default;
    explicit ImageElement(QQuickItem* item) : m_Item(item) {}

    bool IsValid() const { return !m_Item.isNull(); }
    QQuickItem* Item() const { return m_Item.data(); }

    void SetSource(const QUrl& source);
    // Shows an in-memory image; a null image clears it and frees the texture.
    void SetImage(const QImage& image);
    void Clear() { SetImage(QImage()); }
    void SetVisible(bool visible);

  private:
    QPointer<QQuickItem> m_Item;
};

} // namespace engine
