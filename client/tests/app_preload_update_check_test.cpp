/*
 * Drives the preload procedure frame by frame against a local HTTP host that serves the version
 * file. The loads have to finish before that file is requested; its answer then either lets the
 * machine go on to the scene change or keeps it in preload, with a dialog when an update is
 * compulsory. What the dialog asks of the store ends up in a list held by the test. A last test
 * covers how data table names are split, without starting the machine.
 */
#include "app_procedure_fixture.h"

#include "core/BuildSettings.h"
#include "app/DRScene.h"
#include "app/ProcedureChangeScene.h"
#include "app/ProcedurePreload.h"
#include "platform/StoreSdk.h"
#include "support/FakeHttpHost.h"
#include "support/TestHost.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString DialogAsset = QStringLiteral("Assets/GameMain/UI/UIForms/DialogForm.qml");

// Records what the forced update asks of the store instead of opening anything.
class RecordingStore : public platform::StoreSdk
{
  public:
    explicit RecordingStore(bool installed, QStringList* calls) : m_Installed(installed), m_Calls(calls) {}
    bool IsStoreAppInstalled() override { return m_Installed; }
    void OpenUpdatePage(const QString& storeAppId, const QString& webPage) override
    {
        // The words "page" and "url" at the start of an entry tell which of the two ways was
        // taken.
        m_Calls->append("page " + storeAppId + " " + webPage);
    }
    bool OpenUrl(const QUrl& url) override
    {
        m_Calls->append("url " + url.toString());
        return true;
    }

  private:
    bool m_Installed;
    // Points into the test object, so the store has to be replaced before the test is destroyed;
    // TearDown does that.
    QStringList* m_Calls;
};

// Both %2 take the same number: VersionFile(6, true) gives "2.0.6" and 6, with ForceUpdateGame
// true.
std::string VersionFile(int internalGameVersion, bool force)
{
    return QStringLiteral(R"({"ForceUpdateGame": %1, "LatestGameVersion": "2.0.%2", "InternalGameVersion": %2})")
        .arg(force ? "true" : "false")
        .arg(internalGameVersion)
        .toStdString();
}

class PreloadTest : public ProcedureFixture
{
  public:
    void SetUp() override
    {
        ProcedureFixture::SetUp();
        host.Start();
        // The tests run as build 5, and {0} turns into Linux in the requested path.
        SetBuildInfo(5, host.Url("/{0}/version.json"));
        platform::StoreSdk::SetInstance(std::make_unique<RecordingStore>(false, &storeCalls));
    }
    void TearDown() override
    {
        // The machine and its requests are ended first, while the store and the host they use
        // still exist.
        ProcedureFixture::TearDown();
        platform::StoreSdk::SetInstance(nullptr);
        host.Stop();
    }

    std::size_t VersionRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : host.Requests())
            count += request.path == "/Linux/version.json" ? 1 : 0;
        return count;
    }
    // A dialog that is still loading counts too, so one that was just opened is not missed.
    bool DialogShown() const { return ui.IsLoadingUIForm(DialogAsset) || ui.HasUIForm(DialogAsset); }
    ProcedurePreload* Preload() const { return machine.GetState<ProcedurePreload>(); }

    FakeHttpHost host{8898};
    QStringList storeCalls;
};

struct VersionCase
{
    const char* name;
    int fileVersion; // the build is 5
    bool force;
    bool passes;
};

class ForcedUpdateTest : public PreloadTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ForcedUpdateTest, OnlyAnOlderBuildWithACompulsoryUpdateIsStopped)
{
    const VersionCase& c = GetParam();
    host.Route("/Linux/version.json", 200, VersionFile(c.fileVersion, c.force), "application/json");
    // The answer takes 200 ms and the frames below run for 100 ms, so they fall into the time when
    // the request is still open.
    host.SetDelay("/Linux/version.json", std::chrono::milliseconds(200));

    ASSERT_TRUE(machine.Start<ProcedurePreload>());
    ASSERT_TRUE(RunUntil([&] { return Preload()->IsVersionRequested(); })) << "loads never completed";
    // Frames go on while the file is in flight, and none of them asks again.
    RunFor(100);
    EXPECT_TRUE(Is<ProcedurePreload>());
    EXPECT_EQ(VersionRequests(), 1u);

    if (c.passes) {
        ASSERT_TRUE(RunUntil([&] { return Is<ProcedureChangeScene>(); })) << Current();
        // Preload leaves the scene to open in the machine's data before it hands over.
        EXPECT_EQ(machine.GetData<int>("NextSceneId"), 1);
        EXPECT_FALSE(DialogShown());
    } else {
        ASSERT_TRUE(RunUntil([&] { return DialogShown(); }));
        // More frames after the dialog appears, to show that the machine neither moves on nor asks
        // for the file again while it is open.
        RunFor(300);
        EXPECT_TRUE(Is<ProcedurePreload>()) << Current();
        EXPECT_FALSE(Preload()->IsUpdateCheckPassed());
    }
    EXPECT_EQ(VersionRequests(), 1u);
    // Logged whether the build passes or not; for file version 6 the text reads '2.0.6 (6)'
    // against '1.0.5 (5)'.
    EXPECT_TRUE(LogHas(
        QStringLiteral("Latest game version is '2.0.%1 (%1)', local game version is '1.0.5 (5)'.").arg(c.fileVersion)));
}

// Only the last case is stopped: 6 is above build 5 and the update is forced. An equal or lower
// number passes even when forced, and a higher one passes when it is not.
const VersionCase VersionCases[] = {
    {"SameBuildForced", 5, true, true},
    {"NewerBuildNotForced", 6, false, true},
    {"OlderFileForced", 4, true, true},
    {"NewerBuildForced", 6, true, false},
};
INSTANTIATE_TEST_SUITE_P(Preload, ForcedUpdateTest, ::testing::ValuesIn(VersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

class ForcedUpdateConfirmTest : public PreloadTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ForcedUpdateConfirmTest, ConfirmOpensTheStorePageOrTheDownloadAndStays)
{
    const bool storeInstalled = GetParam();
    // Takes the place of the store from SetUp but writes to the same list.
    platform::StoreSdk::SetInstance(std::make_unique<RecordingStore>(storeInstalled, &storeCalls));
    BuildSettings::Instance().Set(BuildSettings::StoreAppIdKey, "app-7");
    BuildSettings::Instance().Set(BuildSettings::StoreWebPageKey, "http://store/page");
    host.Route("/Linux/version.json", 200, VersionFile(9, true), "application/json");

    ASSERT_TRUE(machine.Start<ProcedurePreload>());
    // HasUIForm rather than DialogShown, because the form must have finished loading before its
    // button can be pressed.
    ASSERT_TRUE(RunUntil([&] { return ui.HasUIForm(DialogAsset); }));
    auto* dialog = dynamic_cast<DialogForm*>(ui.GetUIForm(DialogAsset));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->DialogMode(), 2);
    dialog->OnConfirmButtonClick();
    ASSERT_TRUE(RunUntil([&] { return !storeCalls.isEmpty(); }));

    // With the store app the two settings above are used; without it the download address comes
    // from the AndroidAppUrl that SetBuildInfo wrote.
    const QString expected = storeInstalled ? "page app-7 http://store/page" : "url http://127.0.0.1:1/zishi.apk";
    EXPECT_EQ(storeCalls, QStringList{expected});
    RunFor(200);
    EXPECT_TRUE(Is<ProcedurePreload>()) << Current();
    // The settings are shared by the whole process, so the two keys would otherwise reach later
    // tests.
    BuildSettings::Instance().Reset();
}

INSTANTIATE_TEST_SUITE_P(Preload, ForcedUpdateConfirmTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StoreInstalled" : "NoStoreApp");
                         });

TEST_F(PreloadTest, AMissingFontBlocksBeforeTheVersionCheck)
{
    // Every packaged asset except the font.
    QTemporaryDir package;
    const QString assets = qEnvironmentVariable("ZISHI_ASSETS");
    QDirIterator it(assets, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(".ttf"))
            continue;
        const QString target = package.filePath(QDir(assets).relativeFilePath(file));
        // QFile::copy does not create folders, so the target's folder has to be there first.
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(file, target));
    }
    // Has to precede Start, so that the loads read the copy without the font.
    resource.SetReadOnlyPath(package.path());
    host.Route("/Linux/version.json", 200, VersionFile(5, false), "application/json");

    ASSERT_TRUE(machine.Start<ProcedurePreload>());
    // Nothing is expected to happen, so there is no condition to wait for and the frames simply
    // run for a fixed time.
    RunFor(800);
    EXPECT_TRUE(Is<ProcedurePreload>());
    EXPECT_EQ(VersionRequests(), 0u);
    EXPECT_TRUE(LogHas("Can not load font 'MainFont' from 'Assets/GameMain/Fonts/MainFont.ttf' with error message"));

    // The other eight loads still finish; the one flag left false is enough to hold back the
    // version request.
    const auto& flags = Preload()->LoadedFlags();
    EXPECT_EQ(flags.size(), 9u) << "config, six tables, dictionary and font";
    for (const auto& [name, loaded] : flags)
        EXPECT_EQ(loaded, name != "Font.MainFont") << name.toStdString();
}

struct BrokenCheckCase
{
    const char* name;
    bool reachable;
    std::string body;
    const char* log;
};

class BrokenVersionCheckTest : public PreloadTest, public ::testing::WithParamInterface<BrokenCheckCase>
{
};

TEST_P(BrokenVersionCheckTest, BlocksAfterOneAttempt)
{
    const BrokenCheckCase& c = GetParam();
    // A reachable case keeps the address from SetUp; the other one points the build at a port
    // where nothing listens.
    if (c.reachable)
        host.Route("/Linux/version.json", 200, c.body);
    else
        SetBuildInfo(
            5, QStringLiteral("http://%1:%2/{0}/version.json").arg(TestHost::QAddress()).arg(TestHost::ClosedPort));

    ASSERT_TRUE(machine.Start<ProcedurePreload>());
    ASSERT_TRUE(RunUntil([&] { return LogHas(c.log); })) << c.log;
    RunFor(300);
    EXPECT_TRUE(Is<ProcedurePreload>()) << Current();
    // One line after 300 ms of further frames shows that a failed check is not tried again.
    EXPECT_EQ(LogCount(c.log), 1);
    // In the unreachable case the request goes to another port, so this host sees none.
    EXPECT_EQ(VersionRequests(), c.reachable ? 1u : 0u);
}

// The second body is valid JSON but not an object, and it fails just like the HTML page.
const BrokenCheckCase BrokenCases[] = {
    {"NotJson", true, "<html>maintenance</html>", "Parse VersionInfo failure."},
    {"JsonArray", true, "[1, 2]", "Parse VersionInfo failure."},
    {"Unreachable", false, "", "Request Finished with Error!"},
};
INSTANTIATE_TEST_SUITE_P(Preload, BrokenVersionCheckTest, ::testing::ValuesIn(BrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCheckCase>& info) { return info.param.name; });

TEST_F(PreloadTest, ADataTableNameCarriesAtMostOneTableName)
{
    const QString asset = QStringLiteral("Assets/GameMain/DataTables/Scene.txt");
    // The part before the underscore picks the row type, here DRScene, and the part after it names
    // the table. A third part makes the name invalid.
    DataTableExtension::LoadDataTable("Scene_Night", asset, {});
    const auto* night = dataTables.GetDataTable<DRScene>("Night");
    ASSERT_NE(night, nullptr);
    // The table exists as soon as the call returns, but its rows arrive later through the event
    // loop.
    ASSERT_TRUE(RunUntil([&] { return night->Count() > 0; }, 2000));
    EXPECT_NE(night->GetDataRow(2), nullptr);
    // A named table is separate from the unnamed table of the same row type, which was not
    // created.
    EXPECT_FALSE(dataTables.HasDataTable<DRScene>());

    DataTableExtension::LoadDataTable("Scene_Night_Two", asset, {});
    EXPECT_TRUE(LogHas("Data table name is invalid."));
    EXPECT_EQ(dataTables.Count(), 1);
}

} // namespace
