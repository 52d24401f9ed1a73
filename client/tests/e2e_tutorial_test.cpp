#include "support/LiveGame.h"

#include "framework/SettingComponent.h"
#include "tutorial/TutorialGuideController.h"

#include <gtest/gtest.h>

// The first-run tutorial of a new player against zishi-server --demo, played through the automation
// endpoint the way a player would: the highlighted control at steps that want it pressed, anywhere
// at the others.
namespace {

const QString Layer = QStringLiteral("GuideCanvas/GuideLayer/");
const QString Message = Layer + QStringLiteral("MessagePanel/Text");
const QString Panel = Layer + QStringLiteral("MessagePanel");
const QString Hint = Layer + QStringLiteral("MessagePanel/ContinueHint");
const QString Main = LiveGame::Forms + QStringLiteral("MainForm(Clone)/");
// The settings tab's control that runs the tutorial again.
const QString RestartControl = Main + QStringLiteral("Content/MainSettingTab/Help/Tutorial");

class TutorialEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
        game.firstRunTutorial = true;
        ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    }

    void SignIn(const QString& phone)
    {
        QString error;
        ASSERT_TRUE(game.SignIn(phone, &error)) << error.toStdString();
        ASSERT_TRUE(game.WaitShown(Main + "Bottom/1"));
    }

    bool KeyStored() const
    {
        fw::SettingComponent stored(game.PreferencesFile());
        return stored.HasSetting(TutorialGuideController::GuidePrefKey);
    }

    // Waits until the step's message is typed out in full and a click counts, which the hint shows.
    bool WaitTyped(const GuideStep& step, int timeoutMs = 10000)
    {
        return LiveGame::Poll([&] { return game.Shown(Hint) && game.Text(Message) == step.text; }, timeoutMs);
    }

    // Plays step `index`: its message typed, then the click that counts. False with `why` when the
    // step can not be played on these layouts.
    bool Play(const std::vector<GuideStep>& steps, int index, std::string* why)
    {
        const GuideStep& step = steps[size_t(index)];
        const QString target = TutorialGuideController::BasePath + step.path;
        if (step.HasTarget() && !game.WaitShown(target, 15000)) {
            *why = "step " + std::to_string(index) + " needs " + step.path.toStdString();
            return false;
        }
        if (!WaitTyped(step)) {
            *why = "step " + std::to_string(index) + " shows no message: " + game.Text(Message).toStdString();
            return false;
        }
        // A tap on anything the script points at, at this step or any other, must not skip it.
        LiveGame::Poll([] { return false; }, 2 * int(TutorialGuideController::SkipReplaceSeconds * 1000));
        const QRectF skip = game.Rect(Layer + "Skip");
        EXPECT_FALSE(skip.isEmpty()) << "step " << index << ": the skip is always in reach";
        for (const GuideStep& other : steps) {
            const QRectF control =
                other.HasTarget() ? game.Rect(TutorialGuideController::BasePath + other.path) : QRectF();
            EXPECT_FALSE(skip.intersects(control))
                << "step " << index << ": the skip covers " << other.path.toStdString();
        }
        if (index == 0)
            game.Screenshot("tutorial-message");
        if (index == 4 || index == 16) {
            LiveGame::Poll([] { return false; }, 1500); // the hole closes in
            game.Screenshot(index == 4 ? "tutorial-hole-bottom-button" : "tutorial-hole-detail-buy");
        }
        const bool clicked = game.Click(step.type == GuideStep::PressTarget ? target : Layer + "Guide");
        // Counted: the panel goes, or the next message starts typing over it.
        const auto moved = [&] { return !game.Shown(Panel) || game.Text(Message) != step.text; };
        if (!clicked || !LiveGame::Poll(moved, 5000)) {
            *why = "step " + std::to_string(index) + " did not take its click";
            return false;
        }
        return true;
    }

    LiveGame game;
};

TEST_F(TutorialEndToEnd, ANewPlayerPlaysEveryStepAndIsNotShownItAgain)
{
    SignIn("13900000101");
    const std::vector<GuideStep> steps = TutorialGuideController::BuildSteps();
    for (int i = 0; i < int(steps.size()); ++i) {
        std::string why;
        // A path of the script that the layouts lack is the fault this test is here for.
        if (!Play(steps, i, &why))
            FAIL() << why << "\n" << game.Log(80).toStdString();
    }
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Layer); }, 5000));
    EXPECT_TRUE(KeyStored());

    // The same device later: no tutorial.
    const QString device = game.ClientData();
    game.StopClient();
    QString error;
    ASSERT_TRUE(game.StartClient(&error, device)) << error.toStdString();
    SignIn("13900000101");
    EXPECT_FALSE(LiveGame::Poll([&] { return game.Shown(Layer); }, 3000));
}

TEST_F(TutorialEndToEnd, SkipEndsItForGoodAndTheScreensTakeTouchesAgain)
{
    SignIn("13900000102");
    const std::vector<GuideStep> steps = TutorialGuideController::BuildSteps();
    ASSERT_TRUE(WaitTyped(steps[0]));
    ASSERT_TRUE(game.Click(Layer + "Skip"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Layer); }, 3000));
    EXPECT_TRUE(KeyStored());
    ASSERT_TRUE(game.Click(Main + "Bottom/2"));
    EXPECT_TRUE(game.WaitShown(Main + "Content/MainMarketTab", 5000));

    const QString device = game.ClientData();
    game.StopClient();
    QString error;
    ASSERT_TRUE(game.StartClient(&error, device)) << error.toStdString();
    SignIn("13900000102");
    EXPECT_FALSE(LiveGame::Poll([&] { return game.Shown(Layer); }, 3000));
}

TEST_F(TutorialEndToEnd, TheSettingsControlRunsItAgainForAPlayerWhoFinishedIt)
{
    // A device that went through the tutorial before.
    game.StopClient();
    game.firstRunTutorial = false;
    QString error;
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    SignIn("13900000104");
    EXPECT_FALSE(LiveGame::Poll([&] { return game.Shown(Layer); }, 2000));
    ASSERT_TRUE(game.Click(Main + "Bottom/Setting"));
    ASSERT_TRUE(game.WaitShown(Main + "Content/MainSettingTab", 5000));
    ASSERT_TRUE(game.WaitShown(RestartControl, 3000)) << "the settings tab has no tutorial control at "
                                                      << RestartControl.toStdString();
    ASSERT_TRUE(game.Click(RestartControl));
    EXPECT_TRUE(WaitTyped(TutorialGuideController::BuildSteps()[0]));
}

TEST_F(TutorialEndToEnd, ALostChannelMidRunLeavesTheLoginScreenUncovered)
{
    SignIn("13900000103");
    const std::vector<GuideStep> steps = TutorialGuideController::BuildSteps();
    ASSERT_TRUE(WaitTyped(steps[0]));
    ASSERT_TRUE(game.Click(Layer + "Guide"));
    ASSERT_TRUE(WaitTyped(steps[1]));
    game.StopServer();
    const QString start = LiveGame::Forms + "LoginForm(Clone)/Buttons/StartButton";
    // A client that died answers no automation: its own output says why.
    ASSERT_TRUE(game.WaitShown(start, 30000)) << game.Log(60).toStdString() << "\n"
                                              << QString::fromUtf8(game.ClientOutput().right(4000)).toStdString();
    EXPECT_FALSE(game.Shown(Layer));
    EXPECT_FALSE(KeyStored());
}

} // namespace
