#include "engine/ImageElement.h"

#include <QQmlEngine>
#include <QVariant>

#include "engine/ImageItem.h"
#include "engine/TextureProvider.h"

namespace engine {

namespace {
// The provider url an Image currently shows, kept on the item so a replaced or cleared image
// frees the texture it had.
constexpr const char* StoredUrlProperty = "_engineTextureUrl";

void ReleaseStored(QQuickItem* item)
{
    const QUrl previous = item->property(StoredUrlProperty).toUrl();
    if (previous.isEmpty())
        return;
    if (QQmlEngine* engine = qmlEngine(item))
        TextureProvider::For(engine)->Release(previous);
    item->setProperty(StoredUrlProperty, QVariant());
}
} // namespace

void ImageElement::SetSource(const QUrl& source)
{
    if (!m_Item)
        return;
    if (auto* view = qobject_cast<ImageItem*>(m_Item.data())) {
        // Only local and resource files: an ImageItem has no network loader.
        QString path = source.isLocalFile() ? source.toLocalFile() : QString();
        if (source.scheme() == QLatin1String("qrc"))
            path = QLatin1Char(':') + source.path();
        view->SetImage(path.isEmpty() ? QImage() : QImage(path));
        return;
    }
    ReleaseStored(m_Item.data());
    m_Item->setProperty("source", source);
}

void ImageElement::SetImage(const QImage& image)
{
    if (!m_Item)
        return;
    if (auto* view = qobject_cast<ImageItem*>(m_Item.data())) {
        view->SetImage(image);
        return;
    }
    ReleaseStored(m_Item.data());
    QQmlEngine* engine = qmlEngine(m_Item.data());
    if (image.isNull() || !engine) {
        m_Item->setProperty("source", QUrl());
        return;
    }
    const QUrl url = TextureProvider::For(engine)->Store(image);
    m_Item->setProperty(StoredUrlProperty, url);
    m_Item->setProperty("source", url);
}

void ImageElement::SetVisible(bool visible)
{
    if (m_Item)
        m_Item->setVisible(visible);
}

} // namespace engine
