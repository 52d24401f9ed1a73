#include "trading/StockAvatar.h"

#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/FileUtility.h"
#include "framework/SettingComponent.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "platform/GalleryPicker.h"
#include "platform/ImageCropper.h"
#include "platform/OssClient.h"
#include "ui/Dispatch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>

#include <optional>
#include <stdexcept>

namespace {

// Throws for bad bytes and never returns a null image, so callers need no check of their own.
QImage Decode(const QByteArray& bytes)
{
    // Qt decodes a JPEG cut short (a dropped connection, a write a crash ended) into a picture
    // greyed from where the data stops; a whole one ends with its end-of-image marker.
    if (bytes.startsWith("\xFF\xD8") && !bytes.endsWith("\xFF\xD9"))
        throw std::runtime_error("the picture is cut short");
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw std::runtime_error("the object is not a picture");
    return image;
}

// JPEG has no alpha: what the cropper left transparent becomes white, like the card behind it.
QByteArray EncodeJpeg(const QImage& texture)
{
    QImage opaque = texture;
    if (texture.hasAlphaChannel()) {
        opaque = QImage(texture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, texture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!opaque.save(&buffer, "JPG"))
        return {};
    return bytes;
}

platform::CropSettings AvatarCrop()
{
    platform::CropSettings settings;
    settings.ovalSelection = false;
    settings.selectionAspectRatio = 1.0f;
    settings.minAspectRatio = 1.0f;
    settings.maxAspectRatio = 1.0f;
    settings.autoZoom = true;
    settings.transparentBackground = true;
    settings.resultReadable = true;
    settings.resultSize = [](QSize size) { return platform::ImageCropper::HalveWhileWider(size, 512); };
    return settings;
}

} // namespace

StockAvatar::StockAvatar(QString dataDirectory) : m_DataDirectory(std::move(dataDirectory))
{
    if (m_DataDirectory.isEmpty())
        m_DataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const BuildSettings& settings = BuildSettings::Instance();
    m_Bucket = settings.OssBucket().isEmpty() ? BucketName : settings.OssBucket();
    m_Oss = std::make_unique<platform::OssClient>(settings.OssEndpoint(), settings.OssAccessKeyId(),
                                                  settings.OssAccessKeySecret(), settings.HttpTimeoutMs());
    if (!QDir().mkpath(CacheDirectory()))
        Log::Warning(QStringLiteral("Can not create the avatar cache '%1'.").arg(CacheDirectory()));
}

StockAvatar::~StockAvatar() = default;

// Serves as both the object key and the path below AppCache: id 42 gives stock/42.jpg.
QString StockAvatar::GetIconPath(int id)
{
    return QStringLiteral("stock/") + QString::number(id) + QStringLiteral(".jpg");
}

// Must match the key that DownloadTexture builds from the object's own key, or the cached file
// would never be recognised.
QString StockAvatar::ETagKey(int id)
{
    return QStringLiteral("ETag/") + GetIconPath(id);
}

QString StockAvatar::CacheDirectory() const
{
    return m_DataDirectory + QStringLiteral("/AppCache/stock");
}

QString StockAvatar::CacheFile(int id) const
{
    return m_DataDirectory + QStringLiteral("/AppCache/") + GetIconPath(id);
}

void StockAvatar::SetImage(engine::ImageElement* image, QUrl defaultIcon)
{
    m_Image = image;
    m_DefaultIcon = std::move(defaultIcon);
    // Shows the picture already held, so a newly attached element need not wait for a load.
    Show(m_Texture);
}

QCoro::Task<bool> StockAvatar::LoadIcon(int id)
{
    const QString key = GetIconPath(id);
    const QString path = CacheFile(id);
    const auto current = Current();
    fw::SettingComponent* settings = GameEntry::Setting;
    QImage texture;
    std::optional<QString> failure;
    try {
        if (QFileInfo::exists(path)) {
            const QString stored = settings ? settings->GetString(ETagKey(id)) : QString();
            const platform::OssObject object = co_await m_Oss->GetObject(m_Bucket, key);
            if (!current())
                co_return false;
            if (!stored.isEmpty() && stored == object.eTag) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                texture = Decode(file.readAll());
            } else {
                texture = DownloadTexture(object, path);
            }
        } else {
            const bool exists = co_await m_Oss->DoesObjectExist(m_Bucket, key);
            if (!current())
                co_return false;
            if (exists) {
                const platform::OssObject object = co_await m_Oss->GetObject(m_Bucket, key);
                if (!current())
                    co_return false;
                texture = DownloadTexture(object, path);
            }
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // What the store said belongs to an opening that is over: nothing is shown or forgotten for it.
    if (!current())
        co_return false;
    if (failure) {
        Log::Error(QStringLiteral("Can not load the avatar %1: %2").arg(key, *failure));
        Forget(id);
        texture = QImage();
    }
    Show(texture);
    co_return !texture.isNull();
}

std::function<bool()> StockAvatar::Current() const
{
    return [this, alive = std::weak_ptr<int>(m_Alive), opening = m_Opening] {
        return !alive.expired() && opening == m_Opening;
    };
}

QImage StockAvatar::DownloadTexture(const platform::OssObject& object, const QString& path)
{
    // Decoded before anything is written, so bytes that are no picture never reach the cache.
    const QImage texture = Decode(object.content);
    QString error;
    // The ETag goes in only once the whole picture is in place: an interrupted write must never
    // leave a truncated file that its ETag vouches for.
    if (!fw::WriteFileAtomically(path, object.content, &error))
        throw std::runtime_error(error.toStdString());
    if (fw::SettingComponent* settings = GameEntry::Setting) {
        settings->SetString(QStringLiteral("ETag/") + object.key, object.eTag);
        settings->Save();
    }
    return texture;
}

void StockAvatar::Forget(int id)
{
    // The file goes first: an ETag left without its file does no harm, because LoadIcon looks for
    // the file before it reads the ETag.
    QFile::remove(CacheFile(id));
    if (fw::SettingComponent* settings = GameEntry::Setting) {
        settings->RemoveSetting(ETagKey(id));
        settings->Save();
    }
}

void StockAvatar::OnIcon(int id)
{
    if (m_Picking)
        return;
    m_Picking = true;
    const auto current = Current();

    platform::GalleryPicker::Instance().PickImage(
        QStringLiteral("image/*"), QString(), [this, current, id](std::optional<QString> path) {
            if (!current())
                return;
            if (!path) {
                m_Picking = false;
                return;
            }
            QImageReader reader(*path);
            // Phone photos are stored sideways with an orientation tag.
            reader.setAutoTransform(true);
            const QImage picked = reader.read();
            if (picked.isNull()) {
                Log::Warning(QStringLiteral("Couldn't load texture from ") + *path);
                m_Picking = false;
                return;
            }
            platform::ImageCropper::Instance().Crop(picked, AvatarCrop(), [this, current, id](bool ok, QImage cropped) {
                if (!current())
                    return;
                if (!ok) {
                    m_Picking = false;
                    return;
                }
                // The pick lasts until the store has the picture: a second tap meanwhile starts nothing.
                Dispatch::Start(
                    "StockAvatar.Upload", [this, id, cropped]() -> QCoro::Task<> { co_await Upload(id, cropped); },
                    [this, current] {
                        if (current())
                            m_Picking = false;
                    });
            });
        });
}

QCoro::Task<std::unique_ptr<platform::OssClient>> StockAvatar::GrantedStore(int id, qint64 bytes)
{
    RpcComponent* rpc = GameEntry::RpcComponent;
    const GameDataComponent* data = GameEntry::GameData;
    if (!rpc || (data && !data->marketExtension))
        co_return std::unique_ptr<platform::OssClient>();
    MarketClient::UploadGrantRequest request;
    request.set_stock_id(id);
    request.set_size(bytes);
    MarketClient::UploadGrant grant;
    try {
        grant = co_await rpc->MarketClient().uploadGrant(request);
    } catch (const RpcError& e) {
        // A server from before grants keeps the shared key pair's writes.
        if (e.Code() != grpc::StatusCode::UNIMPLEMENTED)
            throw;
        co_return std::unique_ptr<platform::OssClient>();
    }
    if (grant.code() != Constant::Success)
        throw std::runtime_error("the server gives no upload grant for this word (code " +
                                 std::to_string(grant.code()) + ")");
    const BuildSettings& settings = BuildSettings::Instance();
    co_return std::make_unique<platform::OssClient>(
        settings.OssEndpoint(), QString::fromStdString(grant.access_key_id()),
        QString::fromStdString(grant.access_key_secret()), settings.HttpTimeoutMs(),
        QString::fromStdString(grant.security_token()));
}

QCoro::Task<bool> StockAvatar::Upload(int id, QImage texture)
{
    const auto current = Current();
    std::optional<QString> failure;
    try {
        const QByteArray jpeg = EncodeJpeg(texture);
        if (jpeg.isEmpty())
            throw std::runtime_error("the picture can not be encoded as JPEG");
        // Taken before the grant's wait: this avatar may be gone once it is in.
        const QString bucket = m_Bucket, key = GetIconPath(id);
        const std::weak_ptr<int> alive = m_Alive;
        const std::unique_ptr<platform::OssClient> granted = co_await GrantedStore(id, jpeg.size());
        if (!granted && alive.expired())
            throw std::runtime_error("the avatar closed before its upload");
        co_await (granted ? *granted : *m_Oss).PutObject(bucket, key, jpeg);
        Log::Info(QStringLiteral("Upload stock avatar:%1 succeeded").arg(id));
    } catch (const platform::OssException& e) {
        failure = QStringLiteral("Failed with error code: %1; Error info: %2. \nRequestID:%3\tHostID:%4")
                      .arg(e.ErrorCode(), e.Message(), e.RequestId(), e.HostId());
    } catch (const std::exception& e) {
        failure = QStringLiteral("Failed with error info: %1").arg(QString::fromUtf8(e.what()));
    }
    if (failure) {
        Log::Error(*failure);
        co_return false;
    }
    // Stored either way; only an avatar still showing this opening shows it.
    if (current())
        Show(texture);
    co_return true;
}

void StockAvatar::Release()
{
    // Pending callbacks hold the old number: started at 3, they find 4 and return.
    ++m_Opening;
    m_Picking = false;
    Show(QImage());
}

void StockAvatar::Show(const QImage& texture)
{
    // Kept even when there is no element, for SetImage to show later.
    m_Texture = texture;
    if (!m_Image)
        return;
    if (texture.isNull())
        m_Image->SetSource(m_DefaultIcon);
    else
        m_Image->SetImage(texture);
}
