/*
 * Runs the resource update cycle end to end against a local HTTP host: a pack is built from a
 * source folder, served, and fetched into a writable folder that sits over a package folder. The
 * fixture joins one ResourceComponent to those folders, an event bus and a download component, and
 * wraps each callback-based step in a helper that pumps until the answer arrives. The steps build
 * on each other in the order version check, version list, resource check, resource update. Tests
 * then compare resolved paths, raised events and files on disk. The last tests use the manifest
 * alone, for its hash and for the names its parser accepts.
 */
#include "framework_io_support.h"

#include "framework/DownloadComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/ResourceManifest.h"
#include "framework/ResourcePackBuilder.h"
#include "framework/ResourceUpdateChangedEventArgs.h"
#include "framework/ResourceUpdateFailureEventArgs.h"
#include "framework/ResourceUpdateStartEventArgs.h"
#include "framework/ResourceUpdateSuccessEventArgs.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using fw::CheckVersionListResult;
using fw::ResourceComponent;
using fw::ResourceManifest;
using fw::ResourceMode;

namespace {

// The same size and seed give the same bytes, so a test can rebuild the expected content instead
// of keeping a copy: the table is written as Noise(200000, 7) and compared with a second
// Noise(200000, 7) after the download.
QByteArray Noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Names are relative to the resource root; lookups through ResolvePath put "Assets/" in front.
// Config differs between package and host and Table exists on the host alone, so these two are
// what an update has to fetch.
const QString Config = QStringLiteral("GameMain/Configs/DefaultConfig.txt");
const QString Table = QStringLiteral("GameMain/DataTables/Scene.txt");
const QString Same = QStringLiteral("GameMain/Same.txt");
const QString PackageOnly = QStringLiteral("GameMain/PackageOnly.txt");

// Version 7 of the resources on the update host; the package holds an older config, the same
// "Same.txt" and a file the version list does not name.
class ResourceUpdateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        iotest::WriteFile(m_Source.filePath(Config), "config v2");
        iotest::WriteFile(m_Source.filePath(Table), Noise(200000, 7));
        iotest::WriteFile(m_Source.filePath(Same), "unchanged");
        iotest::WriteFile(m_Source.filePath(".stamp"), "build marker, not a resource");
        iotest::WriteFile(m_Package.filePath(Config), "config v1");
        iotest::WriteFile(m_Package.filePath(Same), "unchanged");
        iotest::WriteFile(m_Package.filePath(PackageOnly), "only in the package");

        // The pack also supplies the lengths and hash codes of the version list that the tests
        // pass on, so nothing after this makes sense without it. A failed ASSERT in SetUp makes
        // gtest skip the test body.
        m_Pack = fw::ResourcePackBuilder::Build(m_Source.path(), m_Served.path(), 7);
        ASSERT_TRUE(m_Pack.ok) << m_Pack.errorMessage.toStdString();
        m_Host.ServeFolder("/res", m_Served.path());

        m_Resource.SetMode(ResourceMode::Updatable);
        m_Resource.SetReadOnlyPath(m_Package.path());
        m_Resource.SetReadWritePath(m_Writable.path());
        m_Resource.SetUpdatePrefixUri(m_Host.BaseUri() + "/res/");
        m_Resource.SetEventComponent(&m_Events);
        m_Resource.SetDownloadComponent(&m_Download);
    }

    // The result of Find is dereferenced unchecked, so the name must be one the pack contains:
    // Config, Table or Same, but not PackageOnly.
    const fw::ResourceManifestEntry& Entry(const QString& name) const { return *m_Pack.versionList.Find(name); }
    // "/res/" is where SetUp mounts the served folder and the rest is the file's name inside it,
    // so the result works as a key for m_Host.Set and m_Host.Requests.
    QString ServedPath(const QString& name) const
    {
        return "/res/" + ResourceManifest::CompressedFileName(Entry(name));
    }

    // Returns the failure message, empty on success.
    QString UpdateVersionList(int length, int hash, int compressedLength, int compressedHash)
    {
        bool done = false;
        QString error;
        m_Resource.UpdateVersionList(
            length, hash, compressedLength, compressedHash,
            [&](const QString& uri) {
                // The file name on the host carries the version, so version 7 is fetched as
                // version.7.dat.
                EXPECT_TRUE(uri.endsWith("/res/version.7.dat")) << uri.toStdString();
                done = true;
            },
            [&](const QString&, const QString& message) {
                // Callers take an empty string as success, so a failure without a message is
                // turned into "?" to stay visible.
                error = message.isEmpty() ? QStringLiteral("?") : message;
                done = true;
            });
        EXPECT_FALSE(done) << "the result may not arrive inside the call";
        EXPECT_TRUE(iotest::PumpUntil([&] { return done; }));
        return error;
    }

    // Uses the pack's own four numbers, so this overload is the case where lengths and hashes all
    // match.
    QString UpdateVersionList()
    {
        return UpdateVersionList(m_Pack.versionListLength, m_Pack.versionListHashCode,
                                 m_Pack.versionListCompressedLength, m_Pack.versionListCompressedHashCode);
    }

    // Returns how many resources need an update and, where pointers are given, their total sizes.
    // The count starts at -1 because 0 is a real answer, the one expected once everything has been
    // downloaded.
    int CheckResources(qint64* length = nullptr, qint64* compressedLength = nullptr)
    {
        int count = -1;
        m_Resource.CheckResources([&](int n, qint64 l, qint64 c) {
            count = n;
            if (length)
                *length = l;
            if (compressedLength)
                *compressedLength = c;
        });
        EXPECT_TRUE(iotest::PumpUntil([&] { return count >= 0; }));
        return count;
    }

    // Returns hasErrors.
    bool UpdateResources()
    {
        // An empty optional means "not answered yet", which a plain bool could not tell from "no
        // errors". If no answer comes in time, value_or(true) reports errors.
        std::optional<bool> hasErrors;
        m_Resource.UpdateResources([&](bool errors) { hasErrors = errors; });
        EXPECT_FALSE(hasErrors.has_value());
        EXPECT_TRUE(iotest::PumpUntil([&] { return hasErrors.has_value(); }, 15000));
        return hasErrors.value_or(true);
    }

    // Members are destroyed in reverse order, so m_Resource goes before the download and event
    // components it holds pointers to, and the folders go last.
    QTemporaryDir m_Source, m_Served, m_Package, m_Writable;
    iotest::HttpHost m_Host{QStringLiteral("127.0.0.41")};
    fw::ResourcePack m_Pack;
    fw::EventComponent m_Events;
    fw::DownloadComponent m_Download;
    ResourceComponent m_Resource;
};

// Goes through the whole cycle once. Of the three listed entries Same already matches the package
// copy, which leaves Config and Table, and the later counts of 2 follow from that.
TEST_F(ResourceUpdateTest, BuiltPackIsCheckedDownloadedVerifiedAndUsed)
{
    EXPECT_EQ(m_Pack.versionList.Entries().size(), 3) << "hidden files are not resources";
    EXPECT_EQ(m_Resource.CheckVersionList(7), CheckVersionListResult::NeedUpdate);
    ASSERT_EQ(UpdateVersionList(), "");
    EXPECT_TRUE(QFileInfo::exists(m_Writable.filePath("version.json")));

    // The verified list survives a restart.
    {
        // A second component that is given only the mode and the writable folder can know the
        // version from disk alone. Asked for 7 it finds the stored list current; asked for 8 it
        // does not.
        ResourceComponent restarted;
        restarted.SetMode(ResourceMode::Updatable);
        restarted.SetReadWritePath(m_Writable.path());
        EXPECT_EQ(restarted.CheckVersionList(7), CheckVersionListResult::Updated);
        EXPECT_EQ(restarted.CheckVersionList(8), CheckVersionListResult::NeedUpdate);
    }

    qint64 length = 0, compressedLength = 0;
    EXPECT_EQ(CheckResources(&length, &compressedLength), 2) << "the package's identical copy needs no download";
    // The totals cover just the two files to fetch: 9 bytes for "config v2" plus 200000 for the
    // table give 200009.
    EXPECT_EQ(length, Entry(Config).length + Entry(Table).length);
    EXPECT_EQ(compressedLength, Entry(Config).compressedLength + Entry(Table).compressedLength);
    // A check alone does not change lookups: the old package copy stays in use until the new file
    // has been downloaded.
    EXPECT_EQ(m_Resource.ResolvePath("Assets/" + Config), m_Package.filePath(Config)) << "nothing downloaded yet";

    // The recorders have to exist before the update starts, or its first events would go
    // uncounted.
    iotest::Recorder<fw::ResourceUpdateStartEventArgs> starts(m_Events);
    iotest::Recorder<fw::ResourceUpdateChangedEventArgs> changes(m_Events);
    iotest::Recorder<fw::ResourceUpdateSuccessEventArgs> successes(m_Events);
    iotest::Recorder<fw::ResourceUpdateFailureEventArgs> failures(m_Events);
    EXPECT_FALSE(UpdateResources());

    ASSERT_EQ(starts.received.size(), 2);
    ASSERT_EQ(successes.received.size(), 2);
    EXPECT_TRUE(failures.received.empty());
    EXPECT_FALSE(changes.received.empty());
    // Two downloads may finish in either order, so the expected values are looked up by name and
    // not by position.
    for (const auto& s : successes.received) {
        EXPECT_EQ(s.DownloadPath, m_Writable.filePath(s.Name));
        EXPECT_EQ(s.Length, Entry(s.Name).length);
        EXPECT_EQ(s.CompressedLength, Entry(s.Name).compressedLength);
        EXPECT_TRUE(s.DownloadUri.startsWith(m_Host.BaseUri() + "/res/GameMain/")) << s.DownloadUri.toStdString();
    }
    // Progress counts compressed bytes, those that are transferred, so CompressedLength is the
    // bound and not Length.
    for (const auto& c : changes.received)
        EXPECT_LE(c.CurrentLength, c.CompressedLength);
    // The same download component also fetched the version list, so its compressed size comes on
    // top of the two files.
    EXPECT_EQ(m_Download.TotalBytes(), compressedLength + m_Pack.versionListCompressedLength);

    // The writable folder wins for the updated files. Same still comes from the package because it
    // was never fetched, and PackageOnly resolves there too although the version list does not
    // name it.
    EXPECT_EQ(m_Resource.ResolvePath("Assets/" + Config), m_Writable.filePath(Config));
    EXPECT_EQ(iotest::ReadFile(m_Resource.ResolvePath("Assets/" + Table)), Noise(200000, 7));
    EXPECT_EQ(m_Resource.ResolvePath("Assets/" + Same), m_Package.filePath(Same));
    EXPECT_EQ(m_Resource.ResolvePath("Assets/" + PackageOnly), m_Package.filePath(PackageOnly));

    QByteArray loaded;
    m_Resource.LoadAsset(
        "Assets/" + Config, 0, [&](const QString&, const QByteArray& b, float) { loaded = b; }, nullptr);
    ASSERT_TRUE(iotest::PumpUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(loaded, "config v2");
    EXPECT_EQ(CheckResources(), 0);
}

// The host hands out a damaged table a set number of times. A retry count of 2 allows three
// attempts, so one bad body is made good by the retry while 100 outlast them all.
TEST_F(ResourceUpdateTest, CorruptDownloadIsRetriedAndNeverWritten)
{
    struct Case
    {
        const char* what;
        int corruptAttempts;
        bool hasErrors;
    } cases[] = {{"corrupt once, good on retry", 1, false}, {"corrupt every time", 100, true}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one fixture. Without emptying the folder, the second case would find
        // the files of the first and CheckResources would not return 2.
        QDir(m_Writable.path()).removeRecursively();
        QDir().mkpath(m_Writable.path());
        m_Resource.SetReadWritePath(m_Writable.path());
        m_Resource.SetUpdateRetryCount(2);
        const QByteArray good = iotest::ReadFile(m_Served.filePath(ResourceManifest::CompressedFileName(Entry(Table))));
        QByteArray bad = good;
        // XOR with a non-zero value always changes the byte and keeps the length, so only the hash
        // can give the damage away. That is why the failure messages must mention it.
        bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x5A);
        const int corrupt = c.corruptAttempts;
        const QString path = ServedPath(Table);
        const int before = m_Host.Requests(path);
        // The host's request numbers run on across cases, so they are taken relative to the count
        // before this one. With before = 0 and corrupt = 1, request 0 gets the bad body (0 < 1)
        // and request 1 the good one.
        m_Host.Set(path, {200, [=](int n) { return n - before < corrupt ? bad : good; }, false});
        // A stale file under the same name must not survive either.
        iotest::WriteFile(m_Writable.filePath(Table), "stale");

        m_Resource.CheckVersionList(7);
        ASSERT_EQ(UpdateVersionList(), "");
        ASSERT_EQ(CheckResources(), 2);
        // Made inside the loop, so that each case counts only its own events.
        iotest::Recorder<fw::ResourceUpdateFailureEventArgs> failures(m_Events);
        iotest::Recorder<fw::ResourceUpdateSuccessEventArgs> successes(m_Events);
        EXPECT_EQ(UpdateResources(), c.hasErrors);
        iotest::PumpFrames(2);

        if (c.hasErrors) {
            // The first attempt is reported as RetryCount 0 and the two retries as 1 and 2, which
            // gives three events and three requests.
            ASSERT_EQ(failures.received.size(), 3);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(failures.received[i].Name, Table);
                EXPECT_EQ(failures.received[i].RetryCount, i);
                EXPECT_EQ(failures.received[i].TotalRetryCount, 2);
                EXPECT_TRUE(failures.received[i].ErrorMessage.contains("hash"))
                    << failures.received[i].ErrorMessage.toStdString();
            }
            EXPECT_EQ(m_Host.Requests(path) - before, 3);
            EXPECT_FALSE(QFileInfo::exists(m_Writable.filePath(Table)));
            // The package has no table either: ResolvePath falls back to the package path without
            // a file being there.
            EXPECT_EQ(m_Resource.ResolvePath("Assets/" + Table), m_Package.filePath(Table));
            EXPECT_EQ(successes.received.size(), 1) << "the other file still updates";
            EXPECT_EQ(m_Resource.UpdateWaitingCount(), 1) << "a later update tries again";
        } else {
            EXPECT_EQ(failures.received.size(), 1);
            EXPECT_EQ(successes.received.size(), 2);
            EXPECT_EQ(iotest::ReadFile(m_Writable.filePath(Table)), Noise(200000, 7));
        }
    }
}

// Each case changes one value and keeps the rest right, so each comparison has to catch its error
// alone. A refused list must also leave no version.json behind, or a restart would take it as
// verified.
TEST_F(ResourceUpdateTest, VersionListMustMatchTheVersionFile)
{
    const int len = m_Pack.versionListLength, hash = m_Pack.versionListHashCode;
    const int clen = m_Pack.versionListCompressedLength, chash = m_Pack.versionListCompressedHashCode;
    struct Case
    {
        const char* what;
        int version, length, hash, compressedLength, compressedHash;
    } cases[] = {
        {"compressed hash", 7, len, hash, clen, chash ^ 1},
        {"compressed length", 7, len, hash, clen - 1, chash},
        {"uncompressed length", 7, len + 1, hash, clen, chash},
        {"uncompressed hash", 7, len, hash + 1, clen, chash},
        {"no such version on the host", 9, len, hash, clen, chash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The version given here decides which list UpdateVersionList fetches: with 9 the host has
        // no such file, although the four numbers are right.
        m_Resource.CheckVersionList(c.version);
        EXPECT_NE(UpdateVersionList(c.length, c.hash, c.compressedLength, c.compressedHash), "");
        EXPECT_FALSE(QFileInfo::exists(m_Writable.filePath("version.json")));
    }
}

TEST_F(ResourceUpdateTest, VerifyRemovesDownloadsThatNoLongerMatch)
{
    m_Resource.CheckVersionList(7);
    ASSERT_EQ(UpdateVersionList(), "");
    ASSERT_EQ(CheckResources(), 2);
    ASSERT_FALSE(UpdateResources());
    // Eight bytes in place of the nine of "config v2", so length and hash are both off.
    iotest::WriteFile(m_Writable.filePath(Config), "tampered");

    std::optional<bool> result;
    m_Resource.VerifyResources([&](bool ok) { result = ok; });
    ASSERT_TRUE(iotest::PumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_FALSE(QFileInfo::exists(m_Writable.filePath(Config)));
    // Only the deleted config is needed again; the table passed verification and stays.
    EXPECT_EQ(CheckResources(), 1);
}

// "123456789" is the customary check input for CRC-32. Its result is above the int32 range and so
// wraps to -873187034, which means that valid hash codes can be negative. Empty input gives 0.
TEST(ResourceManifestTest, HashCodeIsCrc32AsInt32)
{
    EXPECT_EQ(ResourceManifest::HashCode("123456789"), qint32(0xCBF43926u));
    EXPECT_EQ(ResourceManifest::HashCode(QByteArray()), 0);
}

TEST(ResourceManifestTest, NamesThatLeaveTheRootAreRefused)
{
    const QString hash = ResourceManifest::Sha256("x");
    // The manifest writes its own JSON here, so the name is the only thing that differs between
    // the accepted and the refused lists.
    auto listWith = [&](const QString& name) {
        fw::ResourceManifest m;
        m.SetInternalResourceVersion(3);
        m.Add({name, 1, hash, 9, hash});
        return m.ToJson();
    };
    // Non-ASCII letters and spaces are allowed and must come through the round trip unchanged.
    const auto good = ResourceManifest::FromJson(listWith("GameMain/字市/a b.txt"));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->InternalResourceVersion(), 3);
    EXPECT_EQ(good->Entries().front().name, "GameMain/字市/a b.txt");

    // Refused are parent steps, absolute paths, empty or "." segments, backslashes, drive letters
    // and the empty name. "GameMain/../../x" enters one folder but climbs two, so looking at the
    // start of a name is not enough.
    for (const char* name : {"../x", "GameMain/../../x", "/etc/passwd", "a//b", "a\\b", "C:/x", "./a", ""}) {
        QString error;
        EXPECT_FALSE(ResourceManifest::FromJson(listWith(name), &error).has_value()) << name;
        EXPECT_FALSE(error.isEmpty());
    }
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[]"), QByteArray("{\"Format\":2}")})
        EXPECT_FALSE(ResourceManifest::FromJson(bad).has_value()) << bad.toStdString();
}

} // namespace
