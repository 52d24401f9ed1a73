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

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>

#include <stdexcept>

namespace {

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

QString StockAvatar::GetIconPath(int id)
{
    return QStringLiteral("stock/") + QString::number(id) + QStringLiteral(".jpg");
}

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
    Show(m_Texture);
}

bool StockAvatar::LoadIcon(int id)
{
    const QString key = GetIconPath(id);
    const QString path = CacheFile(id);
    fw::SettingComponent* settings = GameEntry::Setting;
    QImage texture;
    try {
        if (QFileInfo::exists(path)) {
            const QString stored = settings ? settings->GetString(ETagKey(id)) : QString();
            const platform::OssObject object = m_Oss->GetObject(m_Bucket, key);
            if (!stored.isEmpty() && stored == object.eTag) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                texture = Decode(file.readAll());
            } else {
                texture = DownloadTexture(object, path);
            }
        } else if (m_Oss->DoesObjectExist(m_Bucket, key)) {
            texture = DownloadTexture(m_Oss->GetObject(m_Bucket, key), path);
        }
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("Can not load the avatar %1: %2").arg(key, QString::fromUtf8(e.what())));
        Forget(id);
        texture = QImage();
    }
    Show(texture);
    return !texture.isNull();
}

QImage StockAvatar::DownloadTexture(const platform::OssObject& object, const QString& path)
{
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
    const int opening = m_Opening;
    const std::weak_ptr<int> alive = m_Alive;
    const auto current = [this, alive, opening] { return !alive.expired() && opening == m_Opening; };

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
                m_Picking = false;
                if (ok)
                    Upload(id, cropped);
            });
        });
}

std::unique_ptr<platform::OssClient> StockAvatar::GrantedStore(int id, qint64 bytes) const
{
    RpcComponent* rpc = GameEntry::RpcComponent;
    const GameDataComponent* data = GameEntry::GameData;
    if (!rpc || (data && !data->marketExtension))
        return nullptr;
    MarketClient::UploadGrantRequest request;
    request.set_stock_id(id);
    request.set_size(bytes);
    MarketClient::UploadGrant grant;
    try {
        grant = rpc->MarketClient().uploadGrant(request);
    } catch (const RpcError& e) {
        // A server from before grants keeps the shared key pair's writes.
        if (e.Code() == grpc::StatusCode::UNIMPLEMENTED)
            return nullptr;
        throw;
    }
    if (grant.code() != Constant::Success)
        throw std::runtime_error("the server gives no upload grant for this word (code " +
                                 std::to_string(grant.code()) + ")");
    const BuildSettings& settings = BuildSettings::Instance();
    return std::make_unique<platform::OssClient>(settings.OssEndpoint(), QString::fromStdString(grant.access_key_id()),
                                                 QString::fromStdString(grant.access_key_secret()),
                                                 settings.HttpTimeoutMs(),
                                                 QString::fromStdString(grant.security_token()));
}

bool StockAvatar::Upload(int id, const QImage& texture)
{
    try {
        const QByteArray jpeg = EncodeJpeg(texture);
        if (jpeg.isEmpty())
            throw std::runtime_error("the picture can not be encoded as JPEG");
        const std::unique_ptr<platform::OssClient> granted = GrantedStore(id, jpeg.size());
        (granted ? *granted : *m_Oss).PutObject(m_Bucket, GetIconPath(id), jpeg);
        Log::Info(QStringLiteral("Upload stock avatar:%1 succeeded").arg(id));
        Show(texture);
        return true;
    } catch (const platform::OssException& e) {
        Log::Error(QStringLiteral("Failed with error code: %1; Error info: %2. \nRequestID:%3\tHostID:%4")
                       .arg(e.ErrorCode(), e.Message(), e.RequestId(), e.HostId()));
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("Failed with error info: %1").arg(QString::fromUtf8(e.what())));
    }
    return false;
}

void StockAvatar::Release()
{
    ++m_Opening;
    m_Picking = false;
    Show(QImage());
}

void StockAvatar::Show(const QImage& texture)
{
    m_Texture = texture;
    if (!m_Image)
        return;
    if (texture.isNull())
        m_Image->SetSource(m_DefaultIcon);
    else
        m_Image->SetImage(texture);
}
