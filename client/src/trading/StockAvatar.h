#pragma once

#include "engine/ImageElement.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {
class OssClient;
struct OssObject;
} // namespace platform

// The avatar picture of a word, as the word's detail form shows and replaces it. Objects live in
// the object store under stock/<id>.jpg; a copy is cached in <data>/AppCache/stock/<id>.jpg with
// the object's ETag in the preference "ETag/stock/<id>.jpg", so an unchanged picture is not
// written again.
//
// The form owns one instance and hands it the element that shows the avatar (an Image, which then
// shows the picture through the texture provider's image:// URLs, or an ImageItem; give an Image
// `mipmap: true`). The form calls Release() on open and on close, and nothing when it is merely
// covered, so returning from a form it opened still shows the picture. Everything runs on the
// main thread, which awaits the object store's answers; an answer that comes after Release() or
// after this object is gone is dropped.
class StockAvatar
{
  public:
    static inline const QString BucketName = QStringLiteral("brindlecove");

    // `dataDirectory` is the app's persistent data directory; empty means the standard one. The
    // object-store client is made from the build settings (endpoint, key pair, timeout).
    explicit StockAvatar(QString dataDirectory = {});
    ~StockAvatar();

    StockAvatar(const StockAvatar&) = delete;
    StockAvatar& operator=(const StockAvatar&) = delete;

    // "stock/12.jpg" for word 12.
    static QString GetIconPath(int id);
    // "ETag/stock/12.jpg" for word 12.
    static QString ETagKey(int id);
    QString CacheDirectory() const;
    QString CacheFile(int id) const;

    // Where the avatar is shown (the form's own element, which must outlive this object; it may
    // resolve later), and what it shows while the word has no picture of its own.
    void SetImage(engine::ImageElement* image, QUrl defaultIcon);

    // Shows the word's picture: the cached copy when its ETag still matches the object's, else the
    // object, which replaces the cache. A missing object, or any failure, shows the default picture;
    // a failure also removes the cached copy and its ETag. True when the word's picture is shown.
    QCoro::Task<bool> LoadIcon(int id);

    // The owner replaces the picture: pick one from the gallery, crop it to a square of at most 512
    // pixels (halving while wider), upload it as JPEG and show it. The form checks ownership.
    // A second call while one pick (its upload included) is under way starts nothing.
    void OnIcon(int id);

    // Puts `texture` as JPEG to stock/<id>.jpg and shows it. The write goes under an upload grant for
    // the word that the market extension gives its owner, or, from a server without grants, under the
    // shared key pair. The cache is left as it is: the next LoadIcon sees the new ETag. False (and
    // logged) when the server or the store refused or could not be reached.
    QCoro::Task<bool> Upload(int id, QImage texture);

    // Frees the picture and shows the default one; a pick still under way is forgotten.
    void Release();

    const QImage& Texture() const { return m_Texture; }
    bool HasTexture() const { return !m_Texture.isNull(); }
    bool IsPicking() const { return m_Picking; }

  private:
    QImage DownloadTexture(const platform::OssObject& object, const QString& path);
    // A client of the store signed with the word's upload grant; null where the server has none to give.
    static QCoro::Task<std::unique_ptr<platform::OssClient>> GrantedStore(int id, qint64 bytes);
    // Whether this object still exists and shows the opening that was current when this was made.
    std::function<bool()> Current() const;
    void Forget(int id);
    void Show(const QImage& texture);

    QString m_DataDirectory;
    QString m_Bucket;
    std::unique_ptr<platform::OssClient> m_Oss;
    engine::ImageElement* m_Image = nullptr;
    QUrl m_DefaultIcon;
    QImage m_Texture;
    // Answers of the gallery and the cropper belong to the opening that asked for them.
    int m_Opening = 0;
    bool m_Picking = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};
