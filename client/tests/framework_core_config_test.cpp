/*
 * Feeds tab-separated settings to ConfigComponent and checks both the typed values and how bad
 * input is reported. ParseData works directly on text, while ReadData asks the global asset loader
 * for the file and reports the outcome through EventComponent. The ReadData tests therefore have
 * to let the Qt event loop run, which the QTRY macros do.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "engine/Log.h"
#include "framework/ConfigComponent.h"
#include "framework/EventComponent.h"
#include "framework/LoadConfigFailureEventArgs.h"
#include "framework/LoadConfigSuccessEventArgs.h"
#include "framework/UserData.h"
#include "framework_core_asset_loader.h"

namespace {
// Column 0 is empty on data rows, followed by name, comment and value. Lines starting with '#' and
// blank lines are skipped, columns after the value are ignored, and both line endings are mixed on
// purpose. Six entries remain.
const char* DefaultConfig = "#\tDefault Config\t\t\r\n"
                            "#\tName\tComment\tValue\r\n"
                            "\r\n"
                            "\tScene.Loading\t\"loading scene\"\t1\r\n"
                            "\tScene.Menu\tmenu\t\"2\"\r\n"
                            "\tScene.Main\tmain\t4\textra column\r\n"
                            "\tGame.Speed\t\t1.5\n"
                            "\tDebug.Enabled\t\tTRUE\n"
                            "\tServer.Name\t\t\u5b57\u5e02\n";
} // namespace

TEST(Config, ParsesRowsAndTypedValues)
{
    fw::ConfigComponent config;
    ASSERT_TRUE(config.ParseData(QString::fromUtf8(DefaultConfig)));
    EXPECT_EQ(config.Count(), 6);
    EXPECT_EQ(config.GetInt("Scene.Loading"), 1);
    EXPECT_EQ(config.GetInt("Scene.Menu"), 2) << "quotes are trimmed";
    EXPECT_EQ(config.GetInt("Scene.Main"), 4);
    EXPECT_FLOAT_EQ(config.GetFloat("Game.Speed"), 1.5f);
    EXPECT_TRUE(config.GetBool("Debug.Enabled"));
    EXPECT_EQ(config.GetString("Server.Name"), QString::fromUtf8("\u5b57\u5e02"));
    // Text that is not a number gives the caller's default, just as a missing name does.
    EXPECT_EQ(config.GetInt("Server.Name", -1), -1);
    EXPECT_EQ(config.GetInt("Missing", 9), 9);
    EXPECT_TRUE(config.RemoveConfig("Scene.Main"));
    EXPECT_FALSE(config.HasConfig("Scene.Main"));
}

TEST(Config, BadRowFailsNamingTheLineAndKeepsEarlierValues)
{
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        {"\tA\t\t1\n\tB\t2\n", "too few columns"},
        {"\tA\t\t1\n\t\t\t2\n", "empty name"},
        {"\tA\t\t1\n\tA\t\t2\n", "duplicate name"},
        {"\tA\t\t1\nX\tB\t\t2\n", "column 0 not empty"},
    };
    for (const auto& c : cases) {
        fw::ConfigComponent config;
        // Present before the parse, to show that a failure leaves existing entries alone.
        config.AddConfig("Kept", "1");
        Log::ClearHistory();
        EXPECT_FALSE(config.ParseData(QString::fromUtf8(c.text))) << c.why;
        // value(0) gives an empty string when nothing was logged, so the check fails instead of
        // reading past the list.
        EXPECT_TRUE(Log::LastLines(1).value(0).contains("line 2")) << c.why;
        EXPECT_FALSE(config.HasConfig("A")) << "a failed parse adds nothing: " << c.why;
        EXPECT_TRUE(config.HasConfig("Kept"));
    }
}

TEST(Config, ReadDataFiresSuccessOrFailureWithUserData)
{
    // Registers itself as the global loader, which is how ReadData finds it.
    MemoryAssetLoader loader;
    loader.Put("Assets/GameMain/Configs/DefaultConfig.txt", DefaultConfig);
    // Loads without trouble but has only three columns, so this failure comes from parsing and not
    // from loading.
    loader.Put("Assets/GameMain/Configs/Bad.txt", "\tonly\ttwo\n");
    fw::EventComponent events;
    fw::ConfigComponent config;
    config.SetEventComponent(&events);

    // Only its address matters: it is passed as user data and must come back unchanged in each
    // event.
    int requester = 0;
    QStringList seen;
    events.Subscribe(fw::LoadConfigSuccessEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        // The cast relies on the event id: this handler is subscribed to that one event type only.
        const auto& a = static_cast<const fw::LoadConfigSuccessEventArgs&>(e);
        EXPECT_TRUE(fw::IsUserData(a.UserData, &requester));
        seen << "ok " + a.AssetName;
    });
    events.Subscribe(fw::LoadConfigFailureEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        const auto& a = static_cast<const fw::LoadConfigFailureEventArgs&>(e);
        EXPECT_TRUE(fw::IsUserData(a.UserData, &requester));
        seen << "failed " + a.AssetName + ": " + a.ErrorMessage;
    });

    config.ReadData("Assets/GameMain/Configs/DefaultConfig.txt", 100, &requester);
    EXPECT_EQ(loader.lastPriority, 100);
    config.ReadData("Assets/GameMain/Configs/Bad.txt", 100, &requester);
    config.ReadData("Assets/GameMain/Configs/Missing.txt", 100, &requester);
    EXPECT_TRUE(seen.isEmpty()) << "results arrive later, never inside ReadData";
    // Spins the event loop for up to 2 s, until all three answers are in. They are then expected
    // in the order of the requests.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 2000);

    EXPECT_EQ(seen[0], QString("ok Assets/GameMain/Configs/DefaultConfig.txt"));
    EXPECT_TRUE(seen[1].startsWith("failed Assets/GameMain/Configs/Bad.txt: ") && seen[1].contains("line 1"))
        << seen[1].toStdString();
    // The loader's own message must be passed on unchanged.
    EXPECT_EQ(seen[2], QString("failed Assets/GameMain/Configs/Missing.txt: Asset "
                               "'Assets/GameMain/Configs/Missing.txt' is missing."));
    // The two failed reads that followed have not disturbed the values from the first.
    EXPECT_EQ(config.GetInt("Scene.Menu"), 2);
}

TEST(Config, ReadDataWithoutLoaderFails)
{
    fw::EventComponent events;
    fw::ConfigComponent config;
    config.SetEventComponent(&events);
    QString message;
    events.Subscribe(fw::LoadConfigFailureEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        message = static_cast<const fw::LoadConfigFailureEventArgs&>(e).ErrorMessage;
    });
    // No loader is set in this test, and a MemoryAssetLoader from an earlier one clears the
    // pointer when destroyed. The failure still has to arrive as an event.
    config.ReadData("Assets/GameMain/Configs/DefaultConfig.txt", 100);
    QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 2000);
}
