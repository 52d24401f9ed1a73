#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QUrl>

class QQmlEngine;

namespace engine {

// In-memory textures for QML Image items, under image://zishi/<key>. Each Store gets a fresh key,
// so Image's own cache never shows an older picture; Release frees the image.
class TextureProvider : public QQuickImageProvider
{
  public:
    static constexpr const char* ProviderId = "zishi";

    // The provider installed on `engine`, installing one when missing.
    static TextureProvider* For(QQmlEngine* engine);

    QUrl Store(const QImage& image);
    void Release(const QUrl& url);
    bool Contains(const QUrl& url) const;
    int Count() const;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  private:
    TextureProvider();

    mutable QMutex m_Mutex;
    QHash<QString, QImage> m_Images;
    quint64 m_NextKey = 1;
};

} // namespace engine
