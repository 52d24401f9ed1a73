/*
 * Starts single procedures of the client's state machine on a fixture and checks which procedure
 * follows, what data is handed over and what is logged. A parameter table covers the plain
 * successions by watching the machine's change observer, while separate tests cover scene
 * replacement, the menu, the main screen's channel handlers and resource verification. The update
 * tests fire resource events by hand and read the progress form, so they need no download. Machine
 * data such as NextSceneId has to be set before the start, because the procedures take their input
 * from it.
 */
#include "app_procedure_fixture.h"

#include "app/DRScene.h"
#include "app/ProcedureChangeScene.h"
#include "app/ProcedureCheckResources.h"
#include "app/ProcedureCheckVersion.h"
#include "app/ProcedureInitResources.h"
#include "app/ProcedureLaunch.h"
#include "app/ProcedureLoading.h"
#include "app/ProcedureMain.h"
#include "app/ProcedureMenu.h"
#include "app/ProcedurePreload.h"
#include "app/ProcedureSplash.h"
#include "app/ProcedureUnknownScene.h"
#include "app/ProcedureUpdateResources.h"
#include "app/ProcedureVerifyResources.h"
#include "framework/ResourceUpdateChangedEventArgs.h"
#include "framework/ResourceUpdateFailureEventArgs.h"
#include "framework/ResourceUpdateStartEventArgs.h"
#include "framework/ResourceUpdateSuccessEventArgs.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <typeindex>

namespace {

class TransitionTest : public ProcedureFixture
{
  public:
    void SetUp() override
    {
        ProcedureFixture::SetUp();
        // Config maps scene names to ids and the table maps ids to assets. Row 3 has an asset but
        // no config entry, so ChangeSceneRole can load a scene and still end in
        // ProcedureUnknownScene.
        ASSERT_TRUE(config.ParseData("\tScene.Loading\t\t1\n\tScene.Menu\t\t2\n\tScene.Main\t\t4\n"));
        sceneTable = dataTables.CreateDataTable<DRScene>();
        ASSERT_NE(sceneTable, nullptr);
        ASSERT_TRUE(sceneTable->ParseData(
            QStringLiteral("\t1\t\tLoading\t0\n\t2\t\tMenu\t0\n\t3\t\tLoading\t0\n\t4\t\tMain\t0\n")));
    }

    // Frames until the machine leaves `entry`; the procedure it changed to, or nothing. The machine
    // may run on through further changes in the same turn, so the change is watched as it happens,
    // together with the scene id the procedure left for its successor.
    std::optional<std::type_index> FirstChange(std::type_index entry, int ms = 5000)
    {
        std::optional<std::type_index> first;
        machine.SetChangeObserver([&](const fw::ProcedureBase* from, const fw::ProcedureBase* to) {
            // Only the first change out of `entry` counts. Without this guard a later change in
            // the same turn would overwrite both the result and the scene id.
            if (first || std::type_index(typeid(*from)) != entry)
                return;
            first.emplace(typeid(*to));
            // Read at the moment of change, since a later procedure may replace the value. Zero
            // stands for no entry.
            nextSceneIdAtChange = machine.HasData("NextSceneId") ? machine.GetData<int>("NextSceneId") : 0;
        });
        RunUntil([&] { return first.has_value(); }, ms);
        // The observer captures the local `first` by reference, so it has to be removed before
        // this function returns. On a timeout `first` is still empty and the caller sees no
        // change.
        machine.SetChangeObserver(nullptr);
        return first;
    }

    int nextSceneIdAtChange = 0;
    fw::DataTable<DRScene>* sceneTable = nullptr;
};

// One row of the succession table: `prepare` runs on the fixture before the machine starts in
// `from`, and `to` is the first procedure expected after it.
struct TransitionCase
{
    const char* name;
    std::type_index from;
    std::function<void(TransitionTest&)> prepare;
    std::type_index to;
    int nextSceneId; // expected "NextSceneId" after the change; 0 when the change leaves none
};

// gtest finds this overload by argument-dependent lookup and prints the case's name in place of
// its raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* os)
{
    *os << c.name;
}

const auto None = [](TransitionTest&) {};
// Builds a `prepare` step that stores the scene id ProcedureChangeScene will load.
std::function<void(TransitionTest&)> Next(int id)
{
    return [id](TransitionTest& t) { t.machine.SetData<int>("NextSceneId", id); };
}

// ProcedureSplash has three rows because its successor depends on the resource mode: editor mode
// goes to preload, the fixture's default to InitResources, updatable to CheckVersion.
// ProcedureLoading gets no id in `prepare` and is expected to leave 2, the Scene.Menu id, by
// itself.
const TransitionCase TransitionCases[] = {
    {"Launch", typeid(ProcedureLaunch), None, typeid(ProcedureSplash), 0},
    {"SplashEditor", typeid(ProcedureSplash), [](TransitionTest& t) { t.base.SetEditorResourceMode(true); },
     typeid(ProcedurePreload), 0},
    {"SplashPackage", typeid(ProcedureSplash), None, typeid(ProcedureInitResources), 0},
    {"SplashUpdatable", typeid(ProcedureSplash),
     [](TransitionTest& t) { t.resource.SetMode(fw::ResourceMode::Updatable); }, typeid(ProcedureCheckVersion), 0},
    {"InitResources", typeid(ProcedureInitResources), None, typeid(ProcedurePreload), 0},
    {"VerifyResources", typeid(ProcedureVerifyResources), None, typeid(ProcedureCheckResources), 0},
    {"ChangeSceneLoading", typeid(ProcedureChangeScene), Next(1), typeid(ProcedureLoading), 1},
    {"ChangeSceneMenu", typeid(ProcedureChangeScene), Next(2), typeid(ProcedureMenu), 2},
    {"ChangeSceneRole", typeid(ProcedureChangeScene), Next(3), typeid(ProcedureUnknownScene), 3},
    {"ChangeSceneMain", typeid(ProcedureChangeScene), Next(4), typeid(ProcedureMain), 4},
    {"Loading", typeid(ProcedureLoading), None, typeid(ProcedureChangeScene), 2},
};

class TransitionTableTest : public TransitionTest, public ::testing::WithParamInterface<TransitionCase>
{
};

TEST_P(TransitionTableTest, HandsOverToItsSuccessor)
{
    const TransitionCase& c = GetParam();
    c.prepare(*this);
    ASSERT_TRUE(machine.Start(c.from));
    // The observer is installed after Start, so this relies on the start itself not changing
    // procedure; a change made inside it would go unseen.
    const auto to = FirstChange(c.from);
    ASSERT_TRUE(to) << "stayed in " << Current();
    EXPECT_EQ(*to, c.to) << "went to " << Current();
    // Rows with 0 skip the check, so a leftover id doesn't fail them.
    if (c.nextSceneId) {
        EXPECT_EQ(nextSceneIdAtChange, c.nextSceneId);
    }
}

// gtest needs these names to be unique and made of letters, digits or underscores, which limits
// what a new row may be called.
INSTANTIATE_TEST_SUITE_P(Procedures, TransitionTableTest, ::testing::ValuesIn(TransitionCases),
                         [](const ::testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

// The table holds ids 1 to 4, so 9 finds no row. The start still succeeds, and the machine stays
// where it is after the warning.
TEST_F(TransitionTest, ChangeSceneWithoutATableRowWarnsAndNeverCompletes)
{
    machine.SetData<int>("NextSceneId", 9);
    ASSERT_TRUE(machine.Start<ProcedureChangeScene>());
    RunFor(300);
    EXPECT_TRUE(Is<ProcedureChangeScene>()) << Current();
    EXPECT_TRUE(LogHas("Can not load scene '9' from data table."));
}

TEST_F(TransitionTest, ChangeSceneReplacesTheLoadedScene)
{
    machine.SetData<int>("NextSceneId", 2);
    ASSERT_TRUE(machine.Start<ProcedureChangeScene>());
    ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMenu>(); })) << Current();
    EXPECT_EQ(scene.GetLoadedSceneAssetNames(), QStringList{"Assets/GameMain/Scenes/Menu.qml"});
    EXPECT_TRUE(LogHas("Load scene 'Assets/GameMain/Scenes/Menu.qml' OK."));

    // Entering the menu clears the account, so it can be set only once the menu has been reached.
    gameData.accountInfo = std::make_shared<GameDataComponent::AccountInfo>();
    machine.GetState<ProcedureMenu>()->isStart = true;
    ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMain>(); })) << Current();
    // An exact list, so the menu scene must have been unloaded as well as the main scene loaded.
    EXPECT_EQ(scene.GetLoadedSceneAssetNames(), QStringList{"Assets/GameMain/Scenes/Main.qml"});
}

TEST_F(TransitionTest, MenuClearsTheAccountAndWaitsForTheSessionToStart)
{
    gameData.accountInfo = std::make_shared<GameDataComponent::AccountInfo>();
    ASSERT_TRUE(machine.Start<ProcedureMenu>());
    EXPECT_EQ(gameData.accountInfo, nullptr);
    EXPECT_FALSE(machine.GetState<ProcedureMenu>()->isStart);
    RunFor(100);
    EXPECT_TRUE(Is<ProcedureMenu>());

    machine.GetState<ProcedureMenu>()->isStart = true;
    // One frame is enough: the menu polls isStart and moves on with the Scene.Main id, 4, as the
    // next scene.
    Frame();
    EXPECT_TRUE(Is<ProcedureChangeScene>()) << Current();
    EXPECT_EQ(machine.GetData<int>("NextSceneId"), 4);
}

// Enters the main screen twice, leaving once by each channel event, and measures through tokens
// whether the second entry subscribed again.
TEST_F(TransitionTest, MainAddsOneChannelHandlerAcrossEntriesAndReturnsToTheMenu)
{
    // Tokens count up by one per handler added, so the next token tells how many were added meanwhile.
    auto nextToken = [](RpcEvent& event) {
        const RpcEvent::Token token = event.Add([] {});
        event.Remove(token);
        return token;
    };
    const RpcEvent::Token errorBefore = nextToken(rpc.OnError);
    const RpcEvent::Token disconnectedBefore = nextToken(rpc.OnDisconnected);

    ASSERT_TRUE(machine.Start<ProcedureMain>());
    RunFor(50);
    EXPECT_TRUE(Is<ProcedureMain>());

    // Raised on the channel's watcher thread, never on the main thread.
    std::thread([this] { rpc.OnError.Raise(); }).join();
    // The raise has finished on its thread by now, and the machine reacts in the next frame on
    // this one.
    Frame();
    ASSERT_TRUE(Is<ProcedureChangeScene>()) << Current();
    EXPECT_EQ(machine.GetData<int>("NextSceneId"), 2);
    ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMenu>(); })) << Current();

    machine.GetState<ProcedureMenu>()->isStart = true;
    ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMain>(); })) << Current();
    RunFor(50);
    EXPECT_TRUE(Is<ProcedureMain>()) << "the second entry must clear the flag the first error set";

    // If the first probe got token n, the main screen's handler took n + 1 and this probe gets n +
    // 2. A second subscription on re-entry would make it n + 3.
    EXPECT_EQ(nextToken(rpc.OnError), errorBefore + 2);
    EXPECT_EQ(nextToken(rpc.OnDisconnected), disconnectedBefore + 2);

    std::thread([this] { rpc.OnDisconnected.Raise(); }).join();
    Frame();
    EXPECT_TRUE(Is<ProcedureChangeScene>()) << Current();
}

// Puts a file with arbitrary content where downloads are kept, then checks that verification
// reports success and leaves it alone.
TEST_F(TransitionTest, VerifyResourcesSucceedsWithoutLookingAtTheDownloads)
{
    resource.SetMode(fw::ResourceMode::Updatable);
    const QString downloaded = writable.filePath("GameMain/Configs/DefaultConfig.txt");
    QDir().mkpath(QFileInfo(downloaded).path());
    QFile file(downloaded);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not what any version list says");
    // Closing writes the buffered bytes out, so the modification time read next is the final one.
    file.close();
    const QDateTime modified = QFileInfo(downloaded).lastModified();

    ASSERT_TRUE(machine.Start<ProcedureVerifyResources>());
    // The result is logged during Start, before any frame; the change to CheckResources takes one
    // frame more.
    EXPECT_TRUE(LogHas("Verify resources complete, result is 'True'."));
    Frame();
    EXPECT_TRUE(Is<ProcedureCheckResources>()) << Current();
    ASSERT_TRUE(QFileInfo::exists(downloaded));
    // An equal time shows the file wasn't rewritten, and its existence shows it wasn't deleted.
    EXPECT_EQ(QFileInfo(downloaded).lastModified(), modified);
}

TEST(ByteLengthTest, EachUnitIs1024TimesThePrevious)
{
    // The unit is chosen before rounding: 1048575 is still below 1 MB, and 1048575 / 1024 =
    // 1023.999 prints as 1024.00 KB. In the same way the largest qint64 is just under 8 EB and
    // rounds up to 8.00. Values below 1024 are printed without decimals.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1024 * 1024 - 1, "1024.00 KB"},
        {qint64(1) << 20, "1.00 MB"},
        {(qint64(5) << 30) + (qint64(1) << 29), "5.50 GB"},
        {qint64(1) << 40, "1.00 TB"},
        {qint64(1) << 50, "1.00 PB"},
        {qint64(1) << 60, "1.00 EB"},
        {std::numeric_limits<qint64>::max(), "8.00 EB"},
    };
    for (const auto& [length, text] : cases)
        EXPECT_EQ(ProcedureUpdateResources::GetByteLengthString(length), QString::fromLatin1(text)) << length;
}

// Starts the update procedure with a total of two resources and 200 compressed bytes, the
// denominators of the figures checked below.
class UpdateResourcesTest : public ProcedureFixture
{
  protected:
    void SetUp() override
    {
        ProcedureFixture::SetUp();
        resource.SetMode(fw::ResourceMode::Updatable);
        // The raw text exposes each argument in turn: finished count, total count, current length,
        // total length, progress to two places and speed.
        localization.AddRawString("UpdateResource.Tips", "{0}/{1} {2}/{3} {4:F2} {5}");
        machine.SetData<int>("UpdateResourceCount", 2);
        machine.SetData<qint64>("UpdateResourceTotalCompressedLength", 200);
    }
    void TearDown() override
    {
        // The probe is static and would otherwise carry over into the next test, along with
        // references to locals that are gone.
        ProcedureUpdateResources::SetCarrierDataNetworkProbe(nullptr);
        ProcedureFixture::TearDown();
    }

    // Delivers an event synchronously, so the form can be checked right after the call without
    // running a frame. `fill` sets the fields beyond the name and may be left out.
    template <class Args> void Fire(const QString& name, std::function<void(Args&)> fill = nullptr)
    {
        auto args = std::make_shared<Args>();
        args->Name = name;
        if (fill)
            fill(*args);
        events.FireNow(nullptr, args);
    }

    // Returns -1 when there is no view or item, which can't be confused with a real progress of 0.
    double Progress() const
    {
        const UpdateResourceForm* view = machine.GetState<ProcedureUpdateResources>()->ProgressView();
        return view && view->Item() ? view->Item()->property("progress").toDouble() : -1;
    }
    QString Description() const
    {
        const UpdateResourceForm* view = machine.GetState<ProcedureUpdateResources>()->ProgressView();
        return view && view->Item() ? view->Item()->property("description").toString() : QString();
    }
};

// Follows two resources through start, change, failure, restart and success; the progress is the
// sum of their current lengths over 200.
TEST_F(UpdateResourcesTest, ProgressFollowsEveryResourceThroughRetries)
{
    ProcedureUpdateResources::SetCarrierDataNetworkProbe([] { return false; });
    ASSERT_TRUE(machine.Start<ProcedureUpdateResources>());
    // The procedure takes both totals out of the machine data as it starts, so they don't linger
    // for a later run.
    EXPECT_FALSE(machine.HasData("UpdateResourceCount"));
    EXPECT_FALSE(machine.HasData("UpdateResourceTotalCompressedLength"));
    ASSERT_NE(machine.GetState<ProcedureUpdateResources>()->ProgressView(), nullptr);
    EXPECT_TRUE(LogHas("Start update resources..."));

    using Start = fw::ResourceUpdateStartEventArgs;
    using Changed = fw::ResourceUpdateChangedEventArgs;
    using Success = fw::ResourceUpdateSuccessEventArgs;
    using Failure = fw::ResourceUpdateFailureEventArgs;

    Fire<Start>("a");
    Fire<Start>("b");
    Fire<Changed>("a", [](Changed& e) { e.CurrentLength = 50; });
    Fire<Changed>("b", [](Changed& e) { e.CurrentLength = 30; });
    // 50 + 30 = 80 bytes of 200 gives 0.40, with neither resource finished yet.
    EXPECT_NEAR(Progress(), 0.4, 1e-6);
    EXPECT_EQ(Description(), "0/2 80 Bytes/200 Bytes 0.40 0 Bytes");

    // A failure with retries left drops the entry until the download starts again.
    Fire<Failure>("b", [](Failure& e) {
        e.RetryCount = 0;
        e.TotalRetryCount = 3;
        e.DownloadUri = "http://host/b";
        e.ErrorMessage = "reset";
    });
    // Without b's 30 bytes, 50 of 200 remain.
    EXPECT_NEAR(Progress(), 0.25, 1e-6);
    EXPECT_TRUE(
        LogHas("Update resource 'b' failure from 'http://host/b' with error message 'reset', retry count '0'."));
    Fire<Start>("b");
    Fire<Success>("a", [](Success& e) { e.CompressedLength = 100; });
    // Success replaces a's 50 bytes with its full compressed length of 100, while the restarted b
    // counts as 0: 100 / 200 = 0.50.
    EXPECT_NEAR(Progress(), 0.5, 1e-6);
    EXPECT_EQ(Description(), "1/2 100 Bytes/200 Bytes 0.50 0 Bytes");
    EXPECT_TRUE(LogHas("Update resource 'a' success."));

    // A second start of a known resource, or news of an unknown one, is reported as invalid.
    Fire<Start>("a");
    // The repeated start also drops a's 100 bytes, and b is still at 0, so nothing is left to
    // count.
    EXPECT_NEAR(Progress(), 0.0, 1e-6);
    Fire<Changed>("c", [](Changed& e) { e.CurrentLength = 10; });
    EXPECT_EQ(LogCount("Update resource 'a' is invalid."), 1);
    EXPECT_EQ(LogCount("Update resource 'c' is invalid."), 1);
}

TEST_F(UpdateResourcesTest, OnACarrierNetworkTheNativeDialogConfirmsAtOnce)
{
    bool asked = false;
    // The assignment both records the call and answers true, that is, a carrier network.
    ProcedureUpdateResources::SetCarrierDataNetworkProbe([&] { return asked = true; });
    ASSERT_TRUE(machine.Start<ProcedureUpdateResources>());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(LogHas("Start update resources..."));
    // No form is open and none is being loaded, so the confirmation didn't go through the game's
    // own dialog form.
    EXPECT_TRUE(ui.GetAllLoadedUIForms().isEmpty());
    EXPECT_FALSE(ui.IsLoadingUIForm("Assets/GameMain/UI/UIForms/DialogForm.qml"));
}

} // namespace
