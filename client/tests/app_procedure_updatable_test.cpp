/*
 * Builds a resource pack holding one changed configuration file, serves it from a local HTTP host
 * and runs the whole client in updatable mode until it reaches the menu. The log then shows each
 * update stage, and a marker value read through the config component shows that the downloaded
 * file was used. All routes have to be in place before the shell starts, since it requests the
 * version file on its way.
 */
#include "app/BuildInfo.h"
#include "app/BuiltinDataComponent.h"
#include "core/GameEntry.h"
#include "app/LaunchOptions.h"
#include "app/ProcedureMenu.h"
#include "app/Shell.h"
#include "app_log_helpers.h"
#include "engine/Log.h"
#include "framework/ConfigComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/ResourcePackBuilder.h"
#include "support/FakeHttpHost.h"
#include "support/TestHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The file is closed on return, so the pack builder reads complete content. A failed open ends
// this helper only, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The whole client in updatable mode against an update host that publishes a newer configuration:
// check version, version list, check and update resources, preload of the downloaded file, the menu.
TEST(UpdatableStartupTest, DownloadsTheNewResourcesAndStartsWithThem)
{
    Log::ClearHistory();
    // Files kept from an earlier run could already match the pack, and the check would then find
    // nothing to update.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Resources").removeRecursively();

    QFile packaged(qEnvironmentVariable("ZISHI_ASSETS") + "/GameMain/Configs/DefaultConfig.txt");
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    QTemporaryDir source;
    QTemporaryDir served;
    // The one added line makes the file differ from the packaged one and gives the test a value to
    // look up at the end.
    WriteFile(source.filePath("GameMain/Configs/DefaultConfig.txt"), packaged.readAll() + "\tUpdate.Marker\t\t7\n");
    const fw::ResourcePack pack = fw::ResourcePackBuilder::Build(source.path(), served.path(), 3);
    ASSERT_TRUE(pack.ok) << pack.errorMessage.toStdString();

    FakeHttpHost host(8898);
    QDirIterator it(served.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Each file is routed by its path relative to the output directory, so the URLs mirror the
        // pack's layout.
        host.Route("/Resources/" + QDir(served.path()).relativeFilePath(file.fileName()).toStdString(), 200,
                   bytes.toStdString(), "application/octet-stream");
    }
    // The pack supplies the fields describing its version list; the ones added here cover the game
    // version and the download address.
    QJsonObject version = pack.VersionInfoFields();
    version["ForceUpdateGame"] = false;
    // The local game has this version and internal number too, so only the resources are out of
    // date.
    version["LatestGameVersion"] = "0.1.0";
    version["InternalGameVersion"] = 1;
    // Has to match the prefix of the routes registered above, or the downloads would miss them.
    version["UpdatePrefixUri"] = host.Url("/Resources");
    host.Route("/Linux/version.json", 200, QJsonDocument(version).toJson().toStdString(), "application/json");
    host.Start();

    LaunchOptions options;
    options.headless = true;
    options.updatableResources = true;
    options.server = TestHost::QAddress();
    options.announcementHost = TestHost::QAddress();
    {
        // The inner scope destroys the shell before the requests are counted and the host is
        // stopped.
        Shell shell(options);
        ASSERT_TRUE(shell.Start());
        ASSERT_TRUE(RunUntilProcedure<ProcedureMenu>(20000)) << Log::LastLines(30).join('\n').toStdString();

        EXPECT_TRUE(LogHas("Updatable resource mode detected."));
        EXPECT_TRUE(LogHas("Update version list from '"));
        // One, because the pack was built from a directory with a single file.
        EXPECT_TRUE(LogHas("Check resources complete, '1' resources need to update"));
        EXPECT_TRUE(LogHas("Update resource 'GameMain/Configs/DefaultConfig.txt' success."));
        EXPECT_TRUE(LogHas("Update resources complete with no errors."));
        EXPECT_EQ(GameEntry::Config->GetInt("Update.Marker"), 7) << "preload must read the downloaded config";
        EXPECT_TRUE(QFileInfo::exists(GameEntry::Resource->ReadWritePath() + "/GameMain/Configs/DefaultConfig.txt"));
    }

    // Check version and preload each fetch the version file once.
    int versionRequests = 0;
    for (const auto& request : host.Requests())
        versionRequests += request.path == "/Linux/version.json" ? 1 : 0;
    EXPECT_EQ(versionRequests, 2);
    host.Stop();
}

} // namespace
