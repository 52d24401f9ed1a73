/*
 * Keeps images in a hash and serves them to QML through URLs that carry the hash key. Store hands
 * out such a URL, Release and Contains turn it back into the key, and requestImage receives the
 * key from the engine. One mutex guards the hash and the key counter, since the engine may request
 * images from another thread.
 */
#include "engine/TextureProvider.h"

#include <QMutexLocker>
#include <QQmlEngine>

namespace engine {

TextureProvider::TextureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

TextureProvider* TextureProvider::For(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    const QString id = QString::fromLatin1(ProviderId);
    // Only this class installs under our id, so the cast is safe.
    if (auto* existing = static_cast<TextureProvider*>(engine->imageProvider(id)))
        return existing;
    auto* provider = new TextureProvider();
    // The engine takes ownership of the provider, so it is not deleted here.
    engine->addImageProvider(id, provider);
    return provider;
}

QUrl TextureProvider::Store(const QImage& image)
{
    QMutexLocker lock(&m_Mutex);
    const QString key = QString::number(m_NextKey++);
    m_Images.insert(key, image);
    return QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(ProviderId), key));
}

void TextureProvider::Release(const QUrl& url)
{
    QMutexLocker lock(&m_Mutex);
    // The URL's path is "/7" for key 7; mid(1) drops the slash.
    m_Images.remove(url.path().mid(1));
}

bool TextureProvider::Contains(const QUrl& url) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Images.contains(url.path().mid(1));
}

int TextureProvider::Count() const
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<int>(m_Images.size());
}

QImage TextureProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image;
    {
        // The lock covers only the lookup; QImage shares its pixels, so the copy is cheap and the
        // slow scaling runs unlocked.
        QMutexLocker lock(&m_Mutex);
        image = m_Images.value(id);
    }
    // Reports the stored size, before any scaling.
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace engine
