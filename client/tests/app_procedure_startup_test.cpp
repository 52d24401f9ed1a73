#include "core/GameEntry.h"
#include "app/LaunchOptions.h"
#include "app/ProcedureMenu.h"
#include "app/Shell.h"
#include "app_log_helpers.h"
#include "data/GameDataComponent.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/ProcedureComponent.h"
#include "support/FakeHttpHost.h"
#include "support/TestHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

int LogIndex(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

// The whole client in package mode, from launch to the menu, against a local version host.
TEST(PackageStartupTest, ReachesTheMenuAndOnlyPreloadFetchesTheVersionFile)
{
    Log::ClearHistory();
    FakeHttpHost host(8898);
    host.Route("/Linux/version.json", 200,
               R"({"ForceUpdateGame": true, "LatestGameVersion": "0.1.0", "InternalGameVersion": 1})",
               "application/json");
    host.Start();

    LaunchOptions options;
    options.headless = true;
    options.server = TestHost::QAddress();
    options.announcementHost = TestHost::QAddress();
    {
        // Frames so far apart that none comes in the test: every step to the menu (a load finished,
        // a procedure moving on) must happen in a turn of its own, not wait for the next frame.
        engine::FrameClock* clock = engine::FrameClock::Instance();
        clock->SetFrameInterval(60'000);
        const quint64 framesBefore = clock->FrameCount();
        Shell shell(options);
        ASSERT_TRUE(shell.Start());
        const bool reached = RunUntilProcedure<ProcedureMenu>(20000);
        clock->SetFrameInterval(16);
        ASSERT_TRUE(reached) << Log::LastLines(30).join('\n').toStdString();
        EXPECT_EQ(clock->FrameCount(), framesBefore);
        EXPECT_EQ(GameEntry::GameData->accountInfo, nullptr);
    }

    // Launch, splash, init resources, preload, loading scene, menu scene: in that order.
    const QStringList lines = Log::LastLines(2000);
    const char* const steps[] = {
        "Init language settings complete, current language is 'ChineseSimplified'.",
        "Init sound settings complete.",
        "Package resource mode detected.",
        "Init resources complete.",
        "Load font 'MainFont' OK.",
        "Latest game version is '0.1.0 (1)', local game version is '0.1.0 (1)'.",
        "Load scene 'Assets/GameMain/Scenes/Loading.qml' OK.",
        "Load scene 'Assets/GameMain/Scenes/Menu.qml' OK.",
    };
    int previous = -1;
    for (const char* step : steps) {
        const int index = LogIndex(lines, QLatin1String(step));
        EXPECT_GT(index, previous) << step;
        previous = index;
    }
    EXPECT_EQ(LogIndex(lines, "Check version failure"), -1);

    // The login form's announcement check may reach the same host; only version files count here.
    std::vector<std::string> versionRequests;
    for (const auto& request : host.Requests())
        if (QString::fromStdString(request.path).endsWith(QLatin1String("version.json")))
            versionRequests.push_back(request.path);
    EXPECT_EQ(versionRequests, std::vector<std::string>{"/Linux/version.json"});
    host.Stop();
}

} // namespace
