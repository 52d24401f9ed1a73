#include "support/ScreenFixture.h"

#include "engine/PointerRaycaster.h"
#include "lists/BaseListDataProvider.h"
#include "lists/CommonListForm.h"
#include "lists/ListItemData.h"
#include "market/MainForm.h"
#include "signin/LoginForm.h"
#include "tutorial/Guide.h"
#include "tutorial/GuideLayer.h"
#include "tutorial/TutorialGuideController.h"
#include "tutorial/TutorialQml.h"
#include "ui/CommonButton.h"

#include <QQmlComponent>
#include <QTest>

#include <map>

// The authored tutorial layer of the first scene lives in the shell's resources.
static void LoadShellResources()
{
    Q_INIT_RESOURCE(app);
}

namespace {

constexpr float FrameTime = 1.0f / 60;

// The tutorial layer as the first scene authors it, over the screen host's forms, published as
// GameEntry::GuideObject. Its frame clock is stepped by hand.
class TutorialScriptTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        LoadShellResources();
        TutorialQml::RegisterTypes();
        QQmlComponent component(&qml, QUrl(QStringLiteral("qrc:/app/qml/TutorialLayer.qml")));
        layer = qobject_cast<GuideLayer*>(component.create());
        ASSERT_NE(layer, nullptr) << component.errorString().toStdString();
        layer->setObjectName("GuideLayer");
        guideLayer->setObjectName("Unused");
        layer->setParentItem(guideLayer->parentItem());
        layer->setSize(QSizeF(1080, 1920));
        GameEntry::GuideObject = layer;
        controller = TutorialGuideController::Current();
        ASSERT_NE(controller, nullptr);
        guide = layer->GetGuide();
        panel = Node("GuideCanvas/GuideLayer/MessagePanel");
        text = Node("GuideCanvas/GuideLayer/MessagePanel/Text");
        skip = qobject_cast<CommonButton*>(Node("GuideCanvas/GuideLayer/Skip"));
        ASSERT_TRUE(guide && panel && text && skip);
    }

    void TearDown() override
    {
        delete layer;
        ScreenFixture::TearDown();
    }

    static void Run(float seconds)
    {
        for (float t = 0; t < seconds; t += FrameTime)
            Step(FrameTime);
    }

    // Frames until the script is at `step` (or has ended, for -1); false after `seconds`.
    bool RunUntilStep(int step, float seconds = 5)
    {
        for (float t = 0; t < seconds; t += FrameTime) {
            if (controller->CurrentStep() == step)
                return true;
            Step(FrameTime);
        }
        return controller->CurrentStep() == step;
    }

    void ClickAt(QPointF scenePos) { QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, scenePos.toPoint()); }
    // Somewhere no control of these tests lies.
    void ClickAnywhere() { ClickAt(QPointF(540, 1000)); }

    // Whether the preferences file (not only the memory) holds the key.
    bool KeyStored() const
    {
        fw::SettingComponent stored(settings->FilePath());
        return stored.HasSetting(TutorialGuideController::GuidePrefKey);
    }

    // Builds the named items of `path` below the form group, the last one being `leaf`'s result.
    QQuickItem* Build(const QString& path, const std::function<QQuickItem*(QQuickItem*)>& leaf)
    {
        QQuickItem* node = Node(TutorialGuideController::BasePath);
        if (!node)
            node = AddNode(Node("Framework/Builtin/UI/UI Form Instances"), "UI Group - Default");
        const QStringList names = path.split('/', Qt::SkipEmptyParts);
        for (int i = 0; i < names.size(); ++i) {
            QQuickItem* next = nullptr;
            for (QQuickItem* child : node->childItems())
                if (child->objectName() == names[i])
                    next = child;
            if (!next) {
                next = i + 1 == names.size() ? leaf(node) : AddNode(node, names[i]);
                next->setObjectName(names[i]);
            }
            node = next;
        }
        return node;
    }

    GuideLayer* layer = nullptr;
    TutorialGuideController* controller = nullptr;
    Guide* guide = nullptr;
    QQuickItem* panel = nullptr;
    QQuickItem* text = nullptr;
    CommonButton* skip = nullptr;
};

TEST_F(TutorialScriptTest, TypedMessagesCountOnlyTheClickAfterTypingAndStepThreePausesBeforeStepFour)
{
    const std::vector<GuideStep> steps = TutorialGuideController::BuildSteps();
    ASSERT_EQ(steps.size(), 31u);
    layer->SetActive(true);
    ASSERT_TRUE(controller->IsRunning());

    // A second of nothing masked first.
    Run(0.9f);
    EXPECT_EQ(controller->CurrentStep(), -1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(guide->Mask()->IsClear());
    ASSERT_TRUE(RunUntilStep(0, 0.2f));

    // The title line, masked over the whole screen, typed over a second in the middle of the screen.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NEAR(panel->mapToScene(QPointF(0, panel->height() / 2)).y(), 960, 1);
    EXPECT_EQ(guide->GetClickType(), Guide::ClickAnywhere);
    EXPECT_FALSE(guide->Mask()->IsClear());
    Run(0.5f);
    const QString half = TextOf(text);
    EXPECT_FALSE(half.isEmpty());
    EXPECT_LT(half.size(), steps[0].text.size());
    ClickAnywhere();
    Run(0.6f);
    EXPECT_EQ(TextOf(text), steps[0].text);
    EXPECT_EQ(controller->CurrentStep(), 0) << "a click while the message types does not count";
    EXPECT_TRUE(Node("GuideCanvas/GuideLayer/MessagePanel/ContinueHint")->isVisible());

    for (int i = 0; i <= 3; ++i) {
        ASSERT_TRUE(RunUntilStep(i, 2));
        Run(TutorialGuideController::TypingSeconds + 0.05f);
        EXPECT_EQ(TextOf(text), steps[i].text) << i;
        ClickAnywhere();
        Step(FrameTime);
        // The next message follows at once, except after step 3.
        EXPECT_EQ(controller->CurrentStep(), i < 3 ? i + 1 : 3);
        EXPECT_NE(TextOf(text), steps[i].text);
    }
    // Step 3 holds half a second after its click; step 4 follows, and waits for a main form that is
    // not there, the hole not yet anywhere.
    Run(0.45f);
    EXPECT_EQ(controller->CurrentStep(), 3);
    EXPECT_TRUE(guide->Mask()->IsClear());
    Run(0.1f);
    EXPECT_EQ(controller->CurrentStep(), 4);
    Run(3);
    EXPECT_EQ(controller->CurrentStep(), 4);
    EXPECT_FALSE(panel->isVisible());

    // The skip control is never out of reach: it ends the tutorial for good.
    EXPECT_TRUE(skip->isVisible());
    Click(skip);
    EXPECT_FALSE(layer->IsActive());
    EXPECT_FALSE(controller->IsRunning());
    EXPECT_TRUE(KeyStored());
}

TEST_F(TutorialScriptTest, RunsEveryStepOverItsTargetsToTheEndAndStoresTheKey)
{
    // Every target of the script, on small stand-in layouts: the presses the player must make are
    // buttons at rectangles of their own; the highlighted ones are plain areas.
    const std::vector<GuideStep> steps = TutorialGuideController::BuildSteps();
    const std::map<QString, QRectF> presses = {
        {"MainForm(Clone)/Bottom/1", {0, 1752, 216, 168}},
        {"MainForm(Clone)/Bottom/2", {216, 1752, 216, 168}},
        {"MainForm(Clone)/Bottom/3", {432, 1752, 216, 168}},
        {"MainForm(Clone)/Bottom/4", {648, 1752, 216, 168}},
        {"MainForm(Clone)/Content/MainMarketTab/Section2/Scroll View/Viewport/Content/Statistics/Panel/SeeMore",
         {700, 1300, 300, 132}},
        {"StockDetailForm(Clone)/Top/1", {24, 48, 132, 132}},
        // Where the skip control sits by default: it must make way.
        {"CommonListForm(Clone)/Window/CloseButton", {900, 40, 156, 132}},
    };
    const QString row = "CommonListForm(Clone)/Window/Scroll View/Viewport/List/CommonListItem(Clone)";
    std::map<QString, int> clicks;
    auto button = [&](const QString& path, QRectF rect) {
        return [&, path, rect](QQuickItem* parent) -> QQuickItem* {
            auto* made = new CommonButton(parent);
            made->setPosition(rect.topLeft());
            made->setSize(rect.size());
            made->AddOnClickListener([&clicks, path] { ++clicks[path]; });
            return made;
        };
    };
    for (const GuideStep& step : steps) {
        if (!step.HasTarget() || step.path == row)
            continue;
        const auto press = presses.find(step.path);
        if (press != presses.end()) {
            Build(step.path, button(step.path, press->second));
        } else {
            ASSERT_EQ(step.type, GuideStep::AnyClick) << step.path.toStdString();
            Build(step.path, [](QQuickItem* parent) {
                auto* area = new QQuickItem(parent);
                area->setPosition(QPointF(300, 600));
                area->setSize(QSizeF(480, 200));
                return area;
            });
        }
    }
    // A list row lays out its parts around a button, as the common list's rows do.
    auto makeRow = [&] {
        return Build(row, [&](QQuickItem* parent) {
            auto* item = new QQuickItem(parent);
            item->setPosition(QPointF(0, 400));
            item->setSize(QSizeF(1080, 172));
            button(row, QRectF(0, 0, 1080, 172))(item)->setObjectName("Button");
            return item;
        });
    };

    layer->SetActive(true);
    for (int i = 0; i < int(steps.size()); ++i) {
        const GuideStep& step = steps[i];
        ASSERT_TRUE(RunUntilStep(i)) << "stuck before step " << i;
        if (step.path == row) {
            // An empty list keeps the step waiting for its first row, however long.
            Run(2);
            EXPECT_FALSE(panel->isVisible());
            makeRow();
            Run(0.2f);
            ASSERT_TRUE(panel->isVisible());
            // The list makes its rows again meanwhile: the hole and the press follow the new row.
            delete Node(TutorialGuideController::BasePath + row);
            QQuickItem* again = makeRow();
            again->setY(700);
            Step(FrameTime);
            EXPECT_NEAR(guide->CenterInScene().y(), 786, 1);
        }
        Run(TutorialGuideController::TypingSeconds + 0.05f);
        ASSERT_EQ(TextOf(text), step.text) << i;
        if (step.type == GuideStep::PressTarget) {
            QQuickItem* target = Node(TutorialGuideController::BasePath + step.path);
            const QRectF hole = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
            EXPECT_FALSE(skip->mapRectToScene(QRectF(0, 0, skip->width(), skip->height())).intersects(hole)) << i;
            // The message sits in the half away from the target.
            const bool targetAbove = hole.center().y() < 960;
            const QRectF message = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            EXPECT_TRUE(targetAbove ? message.top() > 960 : message.bottom() < 960) << i;
            // Beside the target nothing happens; on it, the press reaches it and counts.
            ClickAt(hole.topLeft() + QPointF(hole.width() / 2, targetAbove ? hole.height() + 60 : -60));
            Step(FrameTime);
            EXPECT_EQ(controller->CurrentStep(), i);
            EXPECT_TRUE(panel->isVisible()) << i;
            Click(target);
            EXPECT_EQ(clicks[step.path], 1) << step.path.toStdString();
        } else {
            ClickAnywhere();
        }
        Step(FrameTime);
        // Counted: a step with a target re-opens its hole for a moment, one without goes on at once.
        EXPECT_TRUE(!panel->isVisible() || controller->CurrentStep() != i) << i;
    }
    ASSERT_TRUE(RunUntilStep(-1, 2));
    EXPECT_FALSE(layer->IsActive());
    EXPECT_FALSE(controller->IsRunning());
    EXPECT_TRUE(KeyStored());
    // Highlighted controls only show: clicks at those steps reached none of the buttons again.
    for (const auto& [path, count] : clicks)
        EXPECT_EQ(count, 1) << path.toStdString();
}

TEST_F(TutorialScriptTest, OnTheCommonListThePressReachesTheFirstRowAndTheCloseButtonClosesIt)
{
    // The list's rows lay out their parts around a button; the script names the row.
    const std::vector<GuideStep> script = TutorialGuideController::BuildSteps();
    const GuideStep pickRow = script[15];
    const GuideStep close = script[22];
    ASSERT_TRUE(pickRow.path.contains("CommonListItem(Clone)"));
    ASSERT_TRUE(close.path.endsWith("Window/CloseButton"));
    controller->SetStepSource([&] { return std::vector<GuideStep>{pickRow, close}; });
    std::vector<int> picked(2, 0);
    auto provider = std::make_shared<BaseListDataProvider>("词", [&](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        for (int i = 0; i < 2; ++i)
            add(ListItemData{QString("词%1").arg(i), {}, {}, [&picked, i] { ++picked[size_t(i)]; }, {}});
        co_return;
    });
    ASSERT_NE(Open<CommonListForm>(std::shared_ptr<BaseListDataProvider>(provider)), nullptr);
    Frame();

    layer->SetActive(true);
    ASSERT_TRUE(RunUntilStep(0, 1.5f));
    Step(FrameTime);
    Frame();
    Run(TutorialGuideController::TypingSeconds + 0.05f);
    QQuickItem* row = FormNode("CommonListForm", "Window/Scroll View/Viewport/List/CommonListItem(Clone)");
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(guide->CenterInScene().y(), row->mapToScene(QPointF(0, row->height() / 2)).y(), 1);
    Click(row);
    EXPECT_EQ(picked, (std::vector<int>{1, 0}));
    ASSERT_TRUE(RunUntilStep(1, 1));
    Run(TutorialGuideController::TypingSeconds + 0.05f);
    Click(FormNode("CommonListForm", "Window/CloseButton"));
    ASSERT_TRUE(RunUntilStep(-1, 1));
    Run(0.5f); // the closing fade
    EXPECT_EQ(Shown<CommonListForm>(), nullptr);
    EXPECT_FALSE(layer->IsActive());
    EXPECT_TRUE(KeyStored());
}

TEST_F(TutorialScriptTest, MainFormStartsTheTutorialOnlyWithoutTheKeyAndRestartRunsItAgain)
{
    Connect();
    gameData.accountInfo = std::make_shared<GameDataComponent::AccountInfo>();
    settings->SetInt(MainForm::GuideKey, 1);
    ASSERT_NE(Open<MainForm>(), nullptr);
    Run(1.5f);
    EXPECT_FALSE(layer->IsActive());

    // The settings' control: a new run from the first step, key or no key.
    ASSERT_TRUE(TutorialGuideController::Restart());
    EXPECT_TRUE(layer->IsActive());
    ASSERT_TRUE(RunUntilStep(0, 1.5f));
    Run(1.1f);
    ClickAnywhere();
    ASSERT_TRUE(RunUntilStep(1, 0.5f));
    // Restarting a run in progress starts over.
    ASSERT_TRUE(TutorialGuideController::Restart());
    EXPECT_EQ(controller->CurrentStep(), -1);
    ASSERT_TRUE(RunUntilStep(0, 1.5f));

    // The key and the main form agree: without it, the main form starts the tutorial.
    controller->Cancel();
    EXPECT_FALSE(layer->IsActive());
    settings->RemoveSetting(TutorialGuideController::GuidePrefKey);
    ui.CloseUIForm(Shown<MainForm>());
    ASSERT_NE(Open<MainForm>(), nullptr);
    EXPECT_TRUE(layer->IsActive());
    EXPECT_TRUE(controller->IsRunning());
}

TEST_F(TutorialScriptTest, LeavingTheMainFormEndsTheRunWithoutTheKeyAndTheLoginScreenStaysUncovered)
{
    Connect();
    gameData.accountInfo = std::make_shared<GameDataComponent::AccountInfo>();
    for (const char* leave : {"main form closed", "login screen opened"}) {
        SCOPED_TRACE(leave);
        if (!Shown<MainForm>()) {
            ASSERT_NE(Open<MainForm>(), nullptr);
        }
        ASSERT_TRUE(layer->IsActive());
        ASSERT_TRUE(RunUntilStep(0, 2)) << "from the first step again";
        Run(0.5f);
        if (QString(leave) == "main form closed") {
            ui.CloseUIForm(Shown<MainForm>());
        } else {
            // What a lost channel or a sign-out leads to.
            ASSERT_NE(Open<LoginForm>(), nullptr);
        }
        EXPECT_FALSE(layer->IsActive());
        EXPECT_FALSE(controller->IsRunning());
        EXPECT_FALSE(settings->HasSetting(TutorialGuideController::GuidePrefKey));
        EXPECT_FALSE(KeyStored());
        Run(2);
        EXPECT_FALSE(layer->IsActive());
    }
    // Nothing of the overlay is left over the login screen: its start button takes the press.
    QQuickItem* start = FormNode("LoginForm", "Buttons/StartButton");
    ASSERT_NE(start, nullptr);
    const auto hits = engine::PointerRaycaster::RaycastAll(&window, start->mapToScene(QPointF(10, 10)));
    ASSERT_FALSE(hits.empty());
    EXPECT_TRUE(hits.front() == start || start->isAncestorOf(hits.front()));
    // The login screen's announcement check, refused by this host, runs to its end.
    WaitFor([] { return false; }, 500);
}

} // namespace
