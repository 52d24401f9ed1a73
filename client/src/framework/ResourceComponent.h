#pragma once

#include "framework/AssetLoader.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "framework/ResourceManifest.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace engine {
class FrameClock;
}

namespace fw {

class DownloadComponent;

enum class ResourceMode { Package, Editor, Updatable };
enum class CheckVersionListResult { NeedUpdate, Updated };

// Asset names ("Assets/GameMain/Configs/DefaultConfig.txt") map to files below a root that depends on the mode:
//   Package   the assets packaged next to the program (ReadOnlyPath)
//   Editor    the assets of the source tree (EditorPath, given by the application)
//   Updatable verified downloads under ReadWritePath for files the version list names, else the package
//
// Loads are queued and run from the frame clock, highest priority first; the file is read on a worker
// thread and the callbacks always run on the main thread in a later turn of the event loop.
//
// The updatable flow (driven by the startup procedures) is CheckVersionList -> UpdateVersionList ->
// VerifyResources -> CheckResources -> UpdateResources. The formats on the update host are described in
// ResourceManifest.h; ResourcePackBuilder produces them. Nothing downloaded is written before its length
// and SHA-256 match the version list, whose own lengths and hash codes come from the version file.
class ResourceComponent : public FrameworkComponent, public IAssetLoader
{
    Q_OBJECT
  public:
    using InitResourcesCompleteCallback = std::function<void()>;
    using UpdateVersionListSuccessCallback = std::function<void(const QString& downloadUri)>;
    using UpdateVersionListFailureCallback =
        std::function<void(const QString& downloadUri, const QString& errorMessage)>;
    using VerifyResourcesCompleteCallback = std::function<void(bool result)>;
    using CheckResourcesCompleteCallback =
        std::function<void(int updateCount, qint64 updateTotalLength, qint64 updateTotalCompressedLength)>;
    using UpdateResourcesCompleteCallback = std::function<void(bool hasErrors)>;

    explicit ResourceComponent(QObject* parent = nullptr);
    ~ResourceComponent() override;

    QString Name() const override { return QStringLiteral("Resource"); }

    ResourceMode Mode() const { return m_Mode; }
    void SetMode(ResourceMode mode) { m_Mode = mode; }

    // Package root: ZISHI_ASSETS when set, else "<program dir>/assets"; a setter call wins over both.
    QString ReadOnlyPath() const { return m_ReadOnlyPath; }
    void SetReadOnlyPath(const QString& path) { m_ReadOnlyPath = path; }
    QString EditorPath() const { return m_EditorPath; }
    void SetEditorPath(const QString& path) { m_EditorPath = path; }
    // Verified downloads and the local version list: "<AppDataLocation>/Resources" by default.
    QString ReadWritePath() const { return m_ReadWritePath; }
    void SetReadWritePath(const QString& path);

    QString CurrentVariant() const { return m_CurrentVariant; }
    void SetCurrentVariant(const QString& variant) { m_CurrentVariant = variant; }

    QString UpdatePrefixUri() const { return m_UpdatePrefixUri; }
    void SetUpdatePrefixUri(const QString& uri);
    int UpdateRetryCount() const { return m_UpdateRetryCount; }
    void SetUpdateRetryCount(int count) { m_UpdateRetryCount = qMax(0, count); }
    int DownloadTimeoutMs() const { return m_DownloadTimeoutMs; }
    void SetDownloadTimeoutMs(int ms) { m_DownloadTimeoutMs = ms; }

    // Loads started per frame, and loads being read at once. One of each gives strict priority order.
    int LoadsPerFrame() const { return m_LoadsPerFrame; }
    void SetLoadsPerFrame(int count) { m_LoadsPerFrame = qMax(1, count); }
    int MaxLoadsInFlight() const { return m_MaxLoadsInFlight; }
    void SetMaxLoadsInFlight(int count) { m_MaxLoadsInFlight = qMax(1, count); }

    void SetEventComponent(EventComponent* events) { m_Events = events; }
    void SetDownloadComponent(DownloadComponent* download) { m_Download = download; }

    // IAssetLoader
    void LoadAsset(const QString& assetName, int priority, AssetLoadSuccess success, AssetLoadFailure failure) override;
    // The file an asset name stands for in the current mode; empty for a name that leaves the root.
    QString ResolvePath(const QString& assetName) const override;

    int LoadingAssetCount() const;
    bool HasAsset(const QString& assetName) const;

    // Package mode: checks the package root and completes on a later frame.
    void InitResources(InitResourcesCompleteCallback complete);

    // Updatable mode. Updated when the local version list is already the one for `internalResourceVersion`.
    CheckVersionListResult CheckVersionList(int internalResourceVersion);
    // Downloads "<UpdatePrefixUri>/version.<version>.dat" for the version last given to CheckVersionList.
    void UpdateVersionList(int versionListLength, int versionListHashCode, int versionListCompressedLength,
                           int versionListCompressedHashCode, UpdateVersionListSuccessCallback success,
                           UpdateVersionListFailureCallback failure);
    // Re-hashes the downloaded files; any that no longer match are removed (CheckResources then lists them).
    void VerifyResources(VerifyResourcesCompleteCallback complete);
    void CheckResources(CheckResourcesCompleteCallback complete);
    // Downloads every file CheckResources found missing or different, one at a time, retrying each failure
    // UpdateRetryCount times. Events ResourceUpdateStart/Changed/Success/Failure go to the event component.
    void UpdateResources(UpdateResourcesCompleteCallback complete);

    // The version list in use in updatable mode (the verified local copy), if any.
    const ResourceManifest* VersionList() const;
    int UpdateWaitingCount() const { return int(m_UpdateWaiting.size()); }
    bool IsUpdating() const { return m_Updating; }

    // Attached to the process-wide frame clock on construction; null detaches (tests then call Update).
    void AttachClock(engine::FrameClock* clock);
    void Update(float elapseSeconds, float realElapseSeconds);
    // Drops queued loads without calling back and cancels downloads in progress.
    void Shutdown() override;

  private:
    struct PendingLoad
    {
        quint64 sequence = 0;
        QString assetName;
        int priority = 0;
        AssetLoadSuccess success;
        AssetLoadFailure failure;
        QElapsedTimer since;
    };
    struct UpdateTask
    {
        ResourceManifestEntry entry;
        int retryCount = 0;
    };

    QString RelativeName(const QString& assetName) const;
    QString PackageFile(const QString& relativeName) const;
    QString DownloadedFile(const QString& relativeName) const;
    QString LocalVersionListPath() const;
    void LoadLocalVersionList() const;
    void StartLoads();
    void FinishLoad(const std::shared_ptr<PendingLoad>& load, const QByteArray& bytes, const QString& error);
    void Post(std::function<void()> work);
    QNetworkAccessManager* Network();
    QString DownloadUri(const QString& fileName) const;
    QNetworkReply* Download(const QString& uri, qint64 expectedLength, std::function<void(qint64)> progress);
    void StartNextUpdate();
    void FinishUpdate(UpdateTask task, const QString& uri, QNetworkReply* reply);
    void FailUpdate(UpdateTask task, const QString& uri, const QString& error);
    void Fire(std::shared_ptr<GameEventArgs> args);
    void RequestTurn();

    ResourceMode m_Mode = ResourceMode::Package;
    QString m_ReadOnlyPath;
    QString m_EditorPath;
    QString m_ReadWritePath;
    QString m_CurrentVariant;
    QString m_UpdatePrefixUri;
    int m_UpdateRetryCount = 3;
    int m_DownloadTimeoutMs = 30000;
    int m_LoadsPerFrame = 8;
    int m_MaxLoadsInFlight = 4;

    QPointer<EventComponent> m_Events;
    DownloadComponent* m_Download = nullptr; // not owned; outlives this component in the shell

    std::vector<std::shared_ptr<PendingLoad>> m_Pending;
    int m_InFlight = 0;
    quint64 m_NextSequence = 0;
    std::vector<std::function<void()>> m_NextFrame;

    mutable std::optional<ResourceManifest> m_VersionList;
    mutable bool m_VersionListRead = false;
    int m_TargetResourceVersion = -1;

    std::vector<ResourceManifestEntry> m_UpdateWaiting;
    std::vector<UpdateTask> m_UpdateQueue;
    bool m_Updating = false;
    bool m_UpdateHasErrors = false;
    UpdateResourcesCompleteCallback m_UpdateComplete;
    QList<QPointer<QNetworkReply>> m_Replies;

    QNetworkAccessManager* m_Network = nullptr;
    QMetaObject::Connection m_Tick;
    QMetaObject::Connection m_Turn;
    engine::FrameClock* m_Clock = nullptr;
    QThreadPool m_Workers;
};

} // namespace fw
