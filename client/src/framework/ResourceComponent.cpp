#include "framework/ResourceComponent.h"

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/DownloadComponent.h"
#include "framework/FileUtility.h"
#include "framework/NetworkAccess.h"
#include "framework/ResourceUpdateChangedEventArgs.h"
#include "framework/ResourceUpdateFailureEventArgs.h"
#include "framework/ResourceUpdateStartEventArgs.h"
#include "framework/ResourceUpdateSuccessEventArgs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>
#include <algorithm>

namespace fw {

namespace {

// Gives lowercase hex, the form FileMatches compares with case counting. Hashing from the open
// device avoids holding the whole file in memory. A file that cannot be opened or read gives an
// empty string.
QString Sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool FileMatches(const QString& path, qint64 length, const QString& sha256)
{
    const QFileInfo info(path);
    // The cheap tests come first: a missing file or a wrong size answers without reading the
    // content for the hash.
    return info.isFile() && info.size() == length && Sha256OfFile(path) == sha256;
}

// qCompress output: the 4-byte big-endian length is checked first, so a hostile header cannot make
// qUncompress allocate more than the version list allows.
std::optional<QByteArray> Decompress(const QByteArray& compressed, qint64 expectedLength, QString* error)
{
    if (compressed.size() < 4) {
        *error = QStringLiteral("compressed data is truncated");
        return std::nullopt;
    }
    // qCompress puts the uncompressed length in front, so the bytes 00 00 01 00 declare 256.
    // Widening to qint64 keeps lengths above 2147483647 positive in the comparison.
    const quint32 declared = qFromBigEndian<quint32>(compressed.constData());
    if (qint64(declared) != expectedLength) {
        *error = QStringLiteral("compressed data declares length %1, expected %2").arg(declared).arg(expectedLength);
        return std::nullopt;
    }
    QByteArray bytes = qUncompress(compressed);
    if (bytes.size() != expectedLength) {
        *error = QStringLiteral("decompressed length is %1, expected %2").arg(bytes.size()).arg(expectedLength);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

ResourceComponent::ResourceComponent(QObject* parent) : FrameworkComponent(parent)
{
    // ZISHI_ASSETS replaces the assets folder beside the executable when it is set and not empty.
    // The application object must already exist, because applicationDirPath needs it, and its name
    // and organisation go into AppDataLocation.
    const QByteArray packaged = qgetenv("ZISHI_ASSETS");
    m_ReadOnlyPath = packaged.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/assets")
                                        : QString::fromLocal8Bit(packaged);
    m_ReadWritePath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Resources");
    m_Workers.setMaxThreadCount(2);
    AttachClock(engine::FrameClock::Instance());
    AssetLoader::Set(this);
}

ResourceComponent::~ResourceComponent()
{
    Shutdown();
    if (AssetLoader::Get() == this)
        AssetLoader::Set(nullptr);
}

// Dropping the old connections first keeps a second call from running Update twice per tick. Null
// detaches the clock; queued loads then wait until Update is called directly or a clock is
// attached.
void ResourceComponent::AttachClock(engine::FrameClock* clock)
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    m_Clock = clock;
    if (!clock)
        return;
    m_Tick = connect(clock, &engine::FrameClock::Tick, this, &ResourceComponent::Update);
    m_Turn = connect(clock, &engine::FrameClock::Turn, this, [this] { Update(0.0f, 0.0f); });
}

void ResourceComponent::RequestTurn()
{
    if (m_Clock)
        m_Clock->RequestTurn();
}

void ResourceComponent::Shutdown()
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    m_Clock = nullptr;
    // Requests still waiting are dropped without calling success or failure. The same holds for a
    // running resource update, whose completion callback is cleared.
    m_Pending.clear();
    m_NextFrame.clear();
    m_UpdateQueue.clear();
    m_UpdateComplete = nullptr;
    m_Updating = false;
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_Replies)) {
        if (reply) {
            // abort emits finished at once; with the connections still there, the handlers would
            // run and remove from m_Replies during this loop.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    m_Replies.clear();
    // Worker jobs capture this, so the component must outlive them; waiting here makes that true
    // for the destructor as well.
    m_Workers.waitForDone();
}

void ResourceComponent::SetReadWritePath(const QString& path)
{
    m_ReadWritePath = path;
    m_VersionListRead = false;
    m_VersionList.reset();
}

void ResourceComponent::SetUpdatePrefixUri(const QString& uri)
{
    QString normalised = uri;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (normalised.endsWith(QLatin1Char('/')))
        normalised.chop(1);
    m_UpdatePrefixUri = normalised;
}

QString ResourceComponent::RelativeName(const QString& assetName) const
{
    static const QString prefix = QStringLiteral("Assets/");
    // Assets/UI/a.png and UI/a.png both give UI/a.png. A name that IsSafeRelativeName refuses
    // gives a null string, which ResolvePath passes on and StartLoads turns into a failure.
    const QString relative = assetName.startsWith(prefix) ? assetName.mid(prefix.size()) : assetName;
    return ResourceManifest::IsSafeRelativeName(relative) ? relative : QString();
}

QString ResourceComponent::PackageFile(const QString& relativeName) const
{
    return m_ReadOnlyPath + QLatin1Char('/') + relativeName;
}

QString ResourceComponent::DownloadedFile(const QString& relativeName) const
{
    return m_ReadWritePath + QLatin1Char('/') + relativeName;
}

QString ResourceComponent::LocalVersionListPath() const
{
    return m_ReadWritePath + QStringLiteral("/version.json");
}

void ResourceComponent::LoadLocalVersionList() const
{
    if (m_VersionListRead)
        return;
    // Set before the attempt, so a missing or unusable list is tried once and not again at each
    // path lookup. CheckVersionList and SetReadWritePath clear the flag to force a new read.
    m_VersionListRead = true;
    m_VersionList.reset();
    QFile file(LocalVersionListPath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        Log::Warning(
            QStringLiteral("Can not read local version list '%1': %2").arg(file.fileName(), file.errorString()));
        return;
    }
    QString error;
    m_VersionList = ResourceManifest::FromJson(file.readAll(), &error);
    if (!m_VersionList)
        Log::Warning(QStringLiteral("Local version list '%1' is unusable: %2").arg(file.fileName(), error));
}

const ResourceManifest* ResourceComponent::VersionList() const
{
    LoadLocalVersionList();
    return m_VersionList ? &*m_VersionList : nullptr;
}

QString ResourceComponent::ResolvePath(const QString& assetName) const
{
    const QString relative = RelativeName(assetName);
    if (relative.isEmpty())
        return {};
    switch (m_Mode) {
    case ResourceMode::Editor:
        return (m_EditorPath.isEmpty() ? m_ReadOnlyPath : m_EditorPath) + QLatin1Char('/') + relative;
    case ResourceMode::Updatable:
        // A downloaded file counts only while the list names it; otherwise, or when it is not on
        // disk, the package copy is used. Only existence is tested here; the content is compared
        // in VerifyResources and CheckResources.
        if (const ResourceManifest* list = VersionList(); list && list->Find(relative)) {
            const QString downloaded = DownloadedFile(relative);
            if (QFileInfo(downloaded).isFile())
                return downloaded;
        }
        return PackageFile(relative);
    case ResourceMode::Package:
        break;
    }
    return PackageFile(relative);
}

bool ResourceComponent::HasAsset(const QString& assetName) const
{
    const QString path = ResolvePath(assetName);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

int ResourceComponent::LoadingAssetCount() const
{
    return int(m_Pending.size()) + m_InFlight;
}

void ResourceComponent::LoadAsset(const QString& assetName, int priority, AssetLoadSuccess success,
                                  AssetLoadFailure failure)
{
    auto load = std::make_shared<PendingLoad>();
    load->sequence = m_NextSequence++;
    load->assetName = assetName;
    load->priority = priority;
    load->success = std::move(success);
    load->failure = std::move(failure);
    // The time runs from the request, so the duration given to success includes the wait in the
    // queue.
    load->since.start();
    m_Pending.push_back(std::move(load));
    RequestTurn();
}

void ResourceComponent::Update(float, float)
{
    std::vector<std::function<void()>> due;
    // Swapping first means that work queued by one of these callbacks lands in the emptied
    // m_NextFrame and runs at a later Update, and the loop's vector does not change under it.
    due.swap(m_NextFrame);
    for (auto& work : due)
        work();
    StartLoads();
}

void ResourceComponent::StartLoads()
{
    int started = 0;
    // Two limits apply: m_LoadsPerFrame to one call, m_MaxLoadsInFlight to reads not yet finished.
    // With limits of 4 and 8 and 6 reads running, this call starts 2.
    while (started < m_LoadsPerFrame && m_InFlight < m_MaxLoadsInFlight && !m_Pending.empty()) {
        // Highest priority first; among equals, the earliest request.
        auto next = std::min_element(m_Pending.begin(), m_Pending.end(), [](const auto& a, const auto& b) {
            // With priorities 5, 9 and 9 under sequences 1, 2 and 3, sequence 2 is taken.
            return a->priority != b->priority ? a->priority > b->priority : a->sequence < b->sequence;
        });
        std::shared_ptr<PendingLoad> load = *next;
        m_Pending.erase(next);
        ++started;

        // Resolved here and not in the worker, because the lookup may read and cache the version
        // list.
        const QString path = ResolvePath(load->assetName);
        if (path.isEmpty()) {
            // FinishLoad takes one off m_InFlight, so this failure is counted in first although no
            // worker runs. Its callback runs inside this loop and may queue more loads, which the
            // loop condition then sees.
            ++m_InFlight;
            FinishLoad(load, {}, QStringLiteral("Asset name '%1' is invalid.").arg(load->assetName));
            continue;
        }
        ++m_InFlight;
        m_Workers.start([this, load, path] {
            QByteArray bytes;
            QString error;
            QFile file(path);
            if (!QFileInfo(path).isFile())
                error = QStringLiteral("Asset '%1' does not exist at '%2'.").arg(load->assetName, path);
            else if (!file.open(QIODevice::ReadOnly))
                error = QStringLiteral("Can not read asset '%1' from '%2': %3")
                            .arg(load->assetName, path, file.errorString());
            else
                bytes = file.readAll();
            // Queued to the component's thread, so the callbacks and m_InFlight are never touched
            // from a worker.
            QMetaObject::invokeMethod(
                this, [this, load, bytes, error] { FinishLoad(load, bytes, error); }, Qt::QueuedConnection);
        });
    }
}

void ResourceComponent::FinishLoad(const std::shared_ptr<PendingLoad>& load, const QByteArray& bytes,
                                   const QString& error)
{
    --m_InFlight;
    // A slot is free for the next queued load.
    if (!m_Pending.empty())
        RequestTurn();
    if (!error.isEmpty()) {
        if (load->failure)
            load->failure(load->assetName, error);
        return;
    }
    if (load->success)
        load->success(load->assetName, bytes, float(load->since.nsecsElapsed()) / 1e9f);
}

// Runs the work from the event loop, so a callback handed over this way cannot run before the
// method it was given to has returned.
void ResourceComponent::Post(std::function<void()> work)
{
    // Whoever the work calls back (a procedure, mostly) acts on it at the next turn.
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            work();
            RequestTurn();
        },
        Qt::QueuedConnection);
}

void ResourceComponent::Fire(std::shared_ptr<GameEventArgs> args)
{
    if (m_Events)
        m_Events->Fire(this, std::move(args));
}

void ResourceComponent::InitResources(InitResourcesCompleteCallback complete)
{
    if (!QFileInfo(m_ReadOnlyPath).isDir())
        Log::Warning(QStringLiteral("Package resource folder '%1' does not exist.").arg(m_ReadOnlyPath));
    m_NextFrame.push_back([complete = std::move(complete)] {
        if (complete)
            complete();
    });
    RequestTurn();
}

CheckVersionListResult ResourceComponent::CheckVersionList(int internalResourceVersion)
{
    m_TargetResourceVersion = internalResourceVersion;
    // Forces a fresh read from disk. The target stored above is what UpdateVersionList later
    // downloads and checks against. No usable list means NeedUpdate.
    m_VersionListRead = false;
    const ResourceManifest* list = VersionList();
    return list && list->InternalResourceVersion() == internalResourceVersion ? CheckVersionListResult::Updated
                                                                              : CheckVersionListResult::NeedUpdate;
}

QNetworkAccessManager* ResourceComponent::Network()
{
    if (!m_Network)
        m_Network = new NetworkAccess(this);
    return m_Network;
}

QString ResourceComponent::DownloadUri(const QString& fileName) const
{
    // The name is appended to the decoded path and encoded as a whole, so a character with a
    // meaning in a URL stays part of the file name: a#b becomes a%23b.
    QUrl url(m_UpdatePrefixUri + QLatin1Char('/'));
    url.setPath(url.path(QUrl::FullyDecoded) + fileName, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

QNetworkReply* ResourceComponent::Download(const QString& uri, qint64 expectedLength,
                                           std::function<void(qint64)> progress)
{
    QNetworkRequest request{QUrl(uri)};
    request.setTransferTimeout(m_DownloadTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = Network()->get(request);
    m_Replies.append(reply);
    auto reported = std::make_shared<qint64>(0);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, reported, expectedLength, progress = std::move(progress)](qint64 received, qint64) {
                // downloadProgress gives running totals, while ReportBytes gets the difference:
                // totals of 1000 and 1500 are reported as 1000 and 500. The highest total is kept,
                // so a lower one later adds nothing.
                if (m_Download && received > *reported)
                    m_Download->ReportBytes(received - *reported);
                *reported = qMax(*reported, received);
                // More than the version list promises is wrong whatever it is; stop reading it.
                if (received > expectedLength) {
                    // The mark goes on before abort, because abort emits finished and its handler
                    // reads the mark to tell this case from a network error.
                    reply->setProperty("zishiTooLong", true);
                    reply->abort();
                    return;
                }
                if (progress)
                    progress(received);
            });
    return reply;
}

// Accepts the downloaded list only after its compressed length and hash, its uncompressed length
// and hash, its JSON and its version number have all passed. The file is written before
// m_VersionList is replaced, so a failure at any step leaves the cached list as it was.
void ResourceComponent::UpdateVersionList(int versionListLength, int versionListHashCode,
                                          int versionListCompressedLength, int versionListCompressedHashCode,
                                          UpdateVersionListSuccessCallback success,
                                          UpdateVersionListFailureCallback failure)
{
    const QString uri = DownloadUri(ResourceManifest::VersionListFileName(m_TargetResourceVersion));
    auto fail = [failure](const QString& uri, const QString& error) {
        if (failure)
            failure(uri, error);
    };
    // A negative target has no list to fetch. The failure goes through Post, so it arrives after
    // this call returns, as a failed download would.
    if (m_TargetResourceVersion < 0) {
        Post([fail, uri] {
            fail(uri, QStringLiteral("The resource version is unknown; check the version list first."));
        });
        return;
    }
    if (m_UpdatePrefixUri.isEmpty()) {
        Post([fail, uri] { fail(uri, QStringLiteral("The update prefix URI is empty.")); });
        return;
    }

    // Copied because CheckVersionList may change the target while the download runs; the reply is
    // judged by the version it was requested for.
    const int version = m_TargetResourceVersion;
    QNetworkReply* reply = Download(uri, versionListCompressedLength, nullptr);
    connect(reply, &QNetworkReply::finished, this, [=, this] {
        m_Replies.removeAll(reply);
        // deleteLater acts only once control is back in the event loop, so the reply can still be
        // read below and every early return is covered.
        reply->deleteLater();
        if (reply->property("zishiTooLong").toBool()) {
            fail(uri, QStringLiteral("Version list is longer than %1 bytes.").arg(versionListCompressedLength));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(uri, reply->errorString());
            return;
        }
        const QByteArray compressed = reply->readAll();
        if (compressed.size() != versionListCompressedLength ||
            ResourceManifest::HashCode(compressed) != versionListCompressedHashCode) {
            fail(uri, QStringLiteral("Version list compressed length or hash code does not match "
                                     "(length %1, expected %2).")
                          .arg(compressed.size())
                          .arg(versionListCompressedLength));
            return;
        }
        QString error;
        const std::optional<QByteArray> json = Decompress(compressed, versionListLength, &error);
        if (!json || ResourceManifest::HashCode(*json) != versionListHashCode) {
            fail(uri, QStringLiteral("Version list can not be decompressed or its hash code does not match: %1")
                          .arg(error.isEmpty() ? QStringLiteral("hash code mismatch") : error));
            return;
        }
        std::optional<ResourceManifest> list = ResourceManifest::FromJson(*json, &error);
        if (!list) {
            fail(uri, error);
            return;
        }
        if (list->InternalResourceVersion() != version) {
            fail(uri, QStringLiteral("Version list is for resource version %1, expected %2.")
                          .arg(list->InternalResourceVersion())
                          .arg(version));
            return;
        }
        if (!WriteFileAtomically(LocalVersionListPath(), *json, &error)) {
            fail(uri, error);
            return;
        }
        m_VersionList = std::move(list);
        m_VersionListRead = true;
        if (success)
            success(uri);
        RequestTurn();
    });
}

// Deletes downloaded files that differ from the list and reports whether there were none. A file
// that is absent is no fault here; CheckResources finds it. With no list there is nothing to
// compare, and the callback gets true.
void ResourceComponent::VerifyResources(VerifyResourcesCompleteCallback complete)
{
    const ResourceManifest* list = VersionList();
    const QList<ResourceManifestEntry> entries = list ? list->Entries() : QList<ResourceManifestEntry>();
    const QString root = m_ReadWritePath;
    m_Workers.start([this, entries, root, complete = std::move(complete)] {
        bool allGood = true;
        for (const ResourceManifestEntry& e : entries) {
            const QString path = root + QLatin1Char('/') + e.name;
            if (QFileInfo::exists(path) && !FileMatches(path, e.length, e.hashCode)) {
                QFile::remove(path);
                allGood = false;
            }
        }
        QMetaObject::invokeMethod(
            this,
            [complete, allGood] {
                if (complete)
                    complete(allGood);
            },
            Qt::QueuedConnection);
    });
}

// Sorts the listed files into present and needed. A matching download is enough, then a matching
// package copy; what has neither goes into m_UpdateWaiting for UpdateResources. Hashing runs on a
// worker, and the result arrives through a queued call. Without a list the callback gets three
// zeros.
void ResourceComponent::CheckResources(CheckResourcesCompleteCallback complete)
{
    const ResourceManifest* list = VersionList();
    if (!list)
        Log::Warning(QStringLiteral("There is no version list; no resource is checked."));
    const QList<ResourceManifestEntry> entries = list ? list->Entries() : QList<ResourceManifestEntry>();
    const QString downloads = m_ReadWritePath;
    const QString package = m_ReadOnlyPath;
    m_Workers.start([this, entries, downloads, package, complete = std::move(complete)] {
        std::vector<ResourceManifestEntry> waiting;
        for (const ResourceManifestEntry& e : entries) {
            const QString downloaded = downloads + QLatin1Char('/') + e.name;
            if (FileMatches(downloaded, e.length, e.hashCode))
                continue;
            // A stale download would shadow the package copy; it is never what the list wants.
            if (QFileInfo::exists(downloaded))
                QFile::remove(downloaded);
            if (FileMatches(package + QLatin1Char('/') + e.name, e.length, e.hashCode))
                continue;
            waiting.push_back(e);
        }
        QMetaObject::invokeMethod(
            this,
            [this, waiting, complete] {
                // Stored before the callback, which can therefore call UpdateResources straight
                // away. Entries of 100 and 300 bytes, compressed to 40 and 90, give 2, 400 and
                // 130.
                m_UpdateWaiting = waiting;
                qint64 length = 0;
                qint64 compressedLength = 0;
                for (const ResourceManifestEntry& e : waiting) {
                    length += e.length;
                    compressedLength += e.compressedLength;
                }
                if (complete)
                    complete(int(waiting.size()), length, compressedLength);
                RequestTurn();
            },
            Qt::QueuedConnection);
    });
}

// Turns the waiting entries into a queue and downloads them one at a time. A call during a running
// update is refused and its callback is never called. With nothing waiting, completion still
// comes, without errors, through the same queued path.
void ResourceComponent::UpdateResources(UpdateResourcesCompleteCallback complete)
{
    if (m_Updating) {
        Log::Warning(QStringLiteral("Resources are already being updated."));
        return;
    }
    m_UpdateQueue.clear();
    for (const ResourceManifestEntry& e : m_UpdateWaiting)
        m_UpdateQueue.push_back(UpdateTask{e, 0});
    m_UpdateWaiting.clear();
    m_Updating = true;
    m_UpdateHasErrors = false;
    m_UpdateComplete = std::move(complete);
    Post([this] { StartNextUpdate(); });
}

// Takes the next entry or ends the update; FinishUpdate and FailUpdate both come back here, which
// forms the loop. After Shutdown, m_Updating is false and a call still in the event queue stops at
// once.
void ResourceComponent::StartNextUpdate()
{
    if (!m_Updating)
        return;
    if (m_UpdateQueue.empty()) {
        m_Updating = false;
        UpdateResourcesCompleteCallback complete = std::move(m_UpdateComplete);
        m_UpdateComplete = nullptr;
        const bool hasErrors = m_UpdateHasErrors;
        // Queued behind the events already fired, so handlers see every success before completion.
        Post([complete, hasErrors] {
            if (complete)
                complete(hasErrors);
        });
        return;
    }
    UpdateTask task = m_UpdateQueue.front();
    m_UpdateQueue.erase(m_UpdateQueue.begin());

    const QString uri = DownloadUri(ResourceManifest::CompressedFileName(task.entry));
    const QString path = DownloadedFile(task.entry.name);
    if (m_UpdatePrefixUri.isEmpty()) {
        FailUpdate(task, uri, QStringLiteral("The update prefix URI is empty."));
        return;
    }

    auto start = std::make_shared<ResourceUpdateStartEventArgs>();
    start->Name = task.entry.name;
    start->DownloadPath = path;
    start->DownloadUri = uri;
    start->CurrentLength = 0;
    start->CompressedLength = task.entry.compressedLength;
    start->RetryCount = task.retryCount;
    Fire(start);

    const ResourceManifestEntry entry = task.entry;
    QNetworkReply* reply = Download(uri, entry.compressedLength, [this, entry, path, uri](qint64 received) {
        auto changed = std::make_shared<ResourceUpdateChangedEventArgs>();
        changed->Name = entry.name;
        changed->DownloadPath = path;
        changed->DownloadUri = uri;
        changed->CurrentLength = received;
        changed->CompressedLength = entry.compressedLength;
        Fire(changed);
    });
    connect(reply, &QNetworkReply::finished, this, [this, task, uri, reply] { FinishUpdate(task, uri, reply); });
}

// Checks the compressed bytes before unpacking and the unpacked bytes before writing, so only
// content that matches both hashes reaches the disk. Each failed check leaves through FailUpdate,
// and success goes straight on to the next entry.
void ResourceComponent::FinishUpdate(UpdateTask task, const QString& uri, QNetworkReply* reply)
{
    m_Replies.removeAll(reply);
    reply->deleteLater();
    const ResourceManifestEntry& e = task.entry;
    if (reply->property("zishiTooLong").toBool()) {
        FailUpdate(task, uri, QStringLiteral("Download is longer than %1 bytes.").arg(e.compressedLength));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        FailUpdate(task, uri, reply->errorString());
        return;
    }
    const QByteArray compressed = reply->readAll();
    if (compressed.size() != e.compressedLength || ResourceManifest::Sha256(compressed) != e.compressedHashCode) {
        FailUpdate(task, uri,
                   QStringLiteral("Downloaded length or hash does not match (length %1, expected %2).")
                       .arg(compressed.size())
                       .arg(e.compressedLength));
        return;
    }
    QString error;
    const std::optional<QByteArray> bytes = Decompress(compressed, e.length, &error);
    if (!bytes) {
        FailUpdate(task, uri, QStringLiteral("Download can not be decompressed: %1").arg(error));
        return;
    }
    if (ResourceManifest::Sha256(*bytes) != e.hashCode) {
        FailUpdate(task, uri, QStringLiteral("Decompressed hash does not match."));
        return;
    }
    const QString path = DownloadedFile(e.name);
    if (!WriteFileAtomically(path, *bytes, &error)) {
        FailUpdate(task, uri, error);
        return;
    }

    auto done = std::make_shared<ResourceUpdateSuccessEventArgs>();
    done->Name = e.name;
    done->DownloadPath = path;
    done->DownloadUri = uri;
    done->Length = e.length;
    done->CompressedLength = e.compressedLength;
    Fire(done);
    StartNextUpdate();
}

// Reports the failed attempt, then retries or gives up; either way the update goes on. With
// m_UpdateRetryCount at 3, an entry is tried with retryCount 0, 1, 2 and 3, four times in all.
void ResourceComponent::FailUpdate(UpdateTask task, const QString& uri, const QString& error)
{
    auto failed = std::make_shared<ResourceUpdateFailureEventArgs>();
    failed->Name = task.entry.name;
    failed->DownloadUri = uri;
    failed->RetryCount = task.retryCount;
    failed->TotalRetryCount = m_UpdateRetryCount;
    failed->ErrorMessage = error;
    Fire(failed);

    if (task.retryCount < m_UpdateRetryCount) {
        ++task.retryCount;
        // Back at the front, so the entry is retried before the others and keeps its count.
        m_UpdateQueue.insert(m_UpdateQueue.begin(), task);
    } else {
        m_UpdateHasErrors = true;
        // Whatever is on disk under that name is not the listed file; the package copy is no better,
        // but a later CheckResources must see it missing.
        QFile::remove(DownloadedFile(task.entry.name));
        // Kept waiting, so a later UpdateResources tries it again with the count back at 0 and
        // needs no new CheckResources.
        m_UpdateWaiting.push_back(task.entry);
    }
    StartNextUpdate();
}

} // namespace fw
