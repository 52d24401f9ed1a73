#include "app/Shell.h"
#include "core/AssetUtility.h"
#include "core/GameEntry.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "framework/SceneComponent.h"
#include "ui/ToastManagerComponent.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace {

// Tests the condition before pumping, so one that already holds returns at once, and tests it
// again after the deadline, so a change in the last turn still counts.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One shell per process: it owns the process-wide registries, as the program does.
class ShellTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        shell = new Shell(LaunchOptions{});
        // The result is kept for each test to assert, because a test can't go on without a started
        // shell.
        started = shell->Start();
    }
    static void TearDownTestSuite()
    {
        delete shell;
        shell = nullptr;
    }
    static inline Shell* shell = nullptr;
    static inline bool started = false;
};

TEST_F(ShellTest, PublishesEveryComponentAndTheFirstScenesNodes)
{
    ASSERT_TRUE(started);
    const void* framework[] = {
        GameEntry::Base,       GameEntry::Config,    GameEntry::DataNode,     GameEntry::DataTable,
        GameEntry::Debugger,   GameEntry::Download,  GameEntry::Entity,       GameEntry::Event,
        GameEntry::FileSystem, GameEntry::Fsm,       GameEntry::Localization, GameEntry::Network,
        GameEntry::ObjectPool, GameEntry::Procedure, GameEntry::Resource,     GameEntry::Scene,
        GameEntry::Setting,    GameEntry::Sound,     GameEntry::UI,           GameEntry::WebRequest};
    for (size_t i = 0; i < std::size(framework); ++i)
        EXPECT_NE(framework[i], nullptr) << "framework property " << i;
    EXPECT_NE(GameEntry::BuiltinData, nullptr);
    EXPECT_NE(GameEntry::RpcComponent, nullptr);
    EXPECT_NE(GameEntry::GameData, nullptr);
    EXPECT_NE(GameEntry::ToastManager, nullptr);

    QQuickItem* root = shell->Window()->contentItem();
    for (const char* path : {"Framework/Builtin/UI/UI Form Instances/UI Group - Default", "Scene", "Canvas", "Toast",
                             "Overlay", "GuideCanvas/GuideLayer"})
        EXPECT_NE(engine::NodePath::Find(root, QLatin1String(path)), nullptr) << path;
    ASSERT_NE(GameEntry::GuideObject, nullptr);
    // The published pointer has to be the very node in the tree, and it starts hidden until a
    // guide is shown.
    EXPECT_EQ(GameEntry::GuideObject, engine::NodePath::Find(root, QStringLiteral("GuideCanvas/GuideLayer")));
    EXPECT_FALSE(GameEntry::GuideObject->isVisible());
    EXPECT_FALSE(Log::FilePath().isEmpty());
}

// The 1080 by 1920 design is scaled evenly to the largest size that fits the window, and the spare
// space is split between both sides.
TEST_F(ShellTest, DesignKeepsItsShapeCentredInAnyWindowSize)
{
    ASSERT_TRUE(started);
    QQuickWindow* window = shell->Window();
    EXPECT_EQ(window->size(), QSize(432, 768));
    // A square window is limited by height (1000 / 1920, giving 562.5 by 1000), a narrow one by
    // width (300 / 1080, giving about 300 by 533). The last size fits exactly at 0.4 and puts the
    // window back as the other tests expect it.
    for (const QSize size : {QSize(1000, 1000), QSize(300, 900), QSize(432, 768)}) {
        window->resize(size);
        // A resize may reach the content item later, and measuring before that would use the old
        // size.
        ASSERT_TRUE(WaitFor([&] { return window->contentItem()->size() == QSizeF(size); })) << size.width();
        const QRectF design = shell->ContentRoot()->mapRectToScene(QRectF(0, 0, 1080, 1920));
        EXPECT_NEAR(design.width() / design.height(), 1080.0 / 1920.0, 1e-6);
        EXPECT_NEAR(design.center().x(), size.width() / 2.0, 0.5);
        EXPECT_NEAR(design.center().y(), size.height() / 2.0, 0.5);
        EXPECT_TRUE(design.width() <= size.width() + 0.5 && design.height() <= size.height() + 0.5);
        // At least one side fills the window; the bounds above alone would accept a design that is
        // too small.
        EXPECT_TRUE(qFuzzyCompare(design.width(), size.width()) || qFuzzyCompare(design.height(), size.height()));
    }
}

TEST_F(ShellTest, ScenesLoadUnderTheFormsInTheThemeLook)
{
    ASSERT_TRUE(started);
    const QString menu = AssetUtility::GetSceneAsset(QStringLiteral("Menu"));
    GameEntry::Scene->LoadScene(menu);
    ASSERT_TRUE(WaitFor([&] { return GameEntry::Scene->SceneIsLoaded(menu); }));
    QQuickItem* sceneRoot = engine::NodePath::Find(shell->Window()->contentItem(), QStringLiteral("Scene"));
    // Looked up below the Scene node, so a scene attached elsewhere in the window fails here.
    ASSERT_NE(engine::NodePath::Find(sceneRoot, QStringLiteral("MenuScene")), nullptr);

    const QImage shot = shell->Window()->grabWindow();
    ASSERT_FALSE(shot.isNull());
    // A point close to the bottom left corner, where the plain background is expected.
    EXPECT_EQ(shot.pixelColor(4, shot.height() - 4), QColor(QStringLiteral("#F7F3EA")));
    // The seal sits on the vertical centre line near the top.
    const QColor seal = shot.pixelColor(shot.width() / 2, int(shot.height() * 0.18) + 20);
    // Thresholds in place of an exact colour: clearly red is enough, so small rendering
    // differences don't matter. In a 432 by 768 image the sampled point is (216, 158).
    EXPECT_GT(seal.red(), 150);
    EXPECT_LT(seal.green(), 100);
    // Kept for viewing by eye; the result of saving isn't checked.
    shot.save(qEnvironmentVariable("ZISHI_BIN_DIR") + QStringLiteral("/app_shell_menu.png"));
}

} // namespace

namespace {

TEST_F(ShellTest, ToastsAppearOnTheirLayerAboveTheForms)
{
    ASSERT_TRUE(started);
    // The start may have toasted already (no server answers this test's version request).
    const size_t before = GameEntry::ToastManager->Lines().size();
    GameEntry::ToastManager->Show(QStringLiteral("订单提交成功！"));
    ASSERT_EQ(GameEntry::ToastManager->Lines().size(), before + 1);
    QQuickItem* layer = engine::NodePath::Find(shell->Window()->contentItem(), QStringLiteral("Toast"));
    QQuickItem* forms = engine::NodePath::Find(shell->Window()->contentItem(), QStringLiteral("Framework"));
    EXPECT_EQ(GameEntry::ToastManager->Lines().back()->parentItem(), layer);
    EXPECT_GT(layer->z(), forms->z());
}

} // namespace
