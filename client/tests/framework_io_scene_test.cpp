/*
 * Loads small QML scenes from a temporary package and follows them through load, refusal, unload
 * and reload. The scene component reads its files through the resource component, builds them with
 * the QML engine, places them under a root item and reports on the event bus, where recorders
 * collect the outcome. Requests change the queryable state at once, while events arrive only as
 * frames are pumped. Each test therefore checks the state first, pumps, and then reads the
 * recorders.
 */
#include "framework_io_support.h"

#include "framework/LoadSceneFailureEventArgs.h"
#include "framework/LoadSceneSuccessEventArgs.h"
#include "framework/LoadSceneUpdateEventArgs.h"
#include "framework/ResourceComponent.h"
#include "framework/SceneComponent.h"
#include "framework/UnloadSceneFailureEventArgs.h"
#include "framework/UnloadSceneSuccessEventArgs.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using fw::SceneComponent;

namespace {

const QString Menu = QStringLiteral("Assets/GameMain/Scenes/Menu.qml");
// Each bad scene fails at its own stage: this one does not parse, BadType parses but names an
// unknown type, and Missing is never written to disk.
const QString Broken = QStringLiteral("Assets/GameMain/Scenes/Broken.qml");
const QString BadType = QStringLiteral("Assets/GameMain/Scenes/BadType.qml");
const QString Missing = QStringLiteral("Assets/GameMain/Scenes/Missing.qml");

class SceneTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        iotest::WriteFile(m_Assets.filePath("GameMain/Scenes/Menu.qml"),
                          "import QtQuick\nItem { objectName: \"MenuScene\"; width: 1080; height: 1920 }\n");
        iotest::WriteFile(m_Assets.filePath("GameMain/Scenes/Broken.qml"), "import QtQuick\nItem { width: \n");
        iotest::WriteFile(m_Assets.filePath("GameMain/Scenes/BadType.qml"), "import QtQuick\nNoSuchType {}\n");
        m_Resource.SetReadOnlyPath(m_Assets.path());
        m_Scene.SetEngine(&m_Engine);
        m_Scene.SetSceneRoot(&m_Root);
        m_Scene.SetAssetLoader(&m_Resource);
        m_Scene.SetEventComponent(&m_Events);
    }

    // Members are destroyed in reverse order: the recorders unsubscribe first, then m_Scene goes
    // while the engine, root, event bus and loader it points to still exist. Keep m_Scene below
    // them.
    QTemporaryDir m_Assets;
    fw::ResourceComponent m_Resource;
    fw::EventComponent m_Events;
    QQmlEngine m_Engine;
    QQuickItem m_Root;
    SceneComponent m_Scene;
    iotest::Recorder<fw::LoadSceneSuccessEventArgs> m_Loaded{m_Events};
    iotest::Recorder<fw::LoadSceneFailureEventArgs> m_Failed{m_Events};
    iotest::Recorder<fw::LoadSceneUpdateEventArgs> m_Progress{m_Events};
    iotest::Recorder<fw::UnloadSceneSuccessEventArgs> m_Unloaded{m_Events};
    iotest::Recorder<fw::UnloadSceneFailureEventArgs> m_UnloadFailed{m_Events};
};

TEST_F(SceneTest, LoadPlacesTheSceneUnderTheRootAndUnloadRemovesIt)
{
    m_Scene.LoadScene(Menu, 0, std::any(42));
    // The loading state is visible as soon as LoadScene returns, before any event has been sent.
    EXPECT_TRUE(m_Scene.SceneIsLoading(Menu));
    EXPECT_TRUE(m_Loaded.received.empty());

    ASSERT_TRUE(iotest::PumpUntil([&] { return !m_Loaded.received.empty(); }));
    EXPECT_EQ(m_Loaded.received.front().SceneAssetName, Menu);
    EXPECT_EQ(std::any_cast<int>(m_Loaded.received.front().UserData), 42);
    EXPECT_GE(m_Loaded.received.front().Duration, 0.0f);
    ASSERT_FALSE(m_Progress.received.empty());
    // Compared exactly: the last update has to report full progress, not a value close to it.
    EXPECT_EQ(m_Progress.received.back().Progress, 1.0f);
    EXPECT_TRUE(m_Scene.SceneIsLoaded(Menu));
    EXPECT_EQ(m_Scene.GetLoadedSceneAssetNames(), QStringList{Menu});

    // QPointer turns null when the object is destroyed, which is how the unload below proves that
    // the scene was really deleted.
    QPointer<QObject> scene = m_Scene.GetSceneObject(Menu);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->objectName(), "MenuScene");
    EXPECT_TRUE(m_Root.childItems().contains(qobject_cast<QQuickItem*>(scene.data())));

    // A second load of a loaded scene is refused with a failure event and does not replace the
    // instance.
    m_Scene.LoadScene(Menu);
    ASSERT_TRUE(iotest::PumpUntil([&] { return !m_Failed.received.empty(); }));
    EXPECT_TRUE(m_Failed.received.front().ErrorMessage.contains("already loaded"));

    m_Scene.UnloadScene(Menu, std::any(5));
    EXPECT_TRUE(m_Scene.SceneIsUnloading(Menu));
    // The name leaves the loaded list at once, though the object may live for some frames more.
    EXPECT_TRUE(m_Scene.GetLoadedSceneAssetNames().isEmpty());
    // Waits for both signs of the end, since the event and the deletion need not fall in the same
    // frame.
    ASSERT_TRUE(iotest::PumpUntil([&] { return !m_Unloaded.received.empty() && !scene; }));
    EXPECT_EQ(std::any_cast<int>(m_Unloaded.received.front().UserData), 5);
    EXPECT_FALSE(m_Scene.SceneIsUnloading(Menu));
    EXPECT_TRUE(m_Root.childItems().isEmpty());

    // Nothing is loaded now, so the request ends in a failure event.
    m_Scene.UnloadScene(Menu);
    ASSERT_TRUE(iotest::PumpUntil([&] { return !m_UnloadFailed.received.empty(); }));

    // Loaded again after the unload: a fresh instance.
    m_Scene.LoadScene(Menu);
    // Two successes in all: the first load and this one. The refused load in between counted only
    // as a failure.
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Loaded.received.size() == 2; }));
    EXPECT_TRUE(m_Scene.SceneIsLoaded(Menu));
}

TEST_F(SceneTest, SceneThatCanNotBeMadeFailsWithTheReason)
{
    // The reason is a fragment of the message. The colon after Broken.qml asks for a location
    // inside the file and not just its name.
    struct Case
    {
        QString asset;
        const char* reason;
    } cases[] = {
        {Missing, "does not exist"},
        {Broken, "Broken.qml:"},
        {BadType, "NoSuchType"},
        {"Assets/../Scenes/Menu.qml", "invalid"},
    };
    // All four requests are made before a frame runs, and each carries its own asset name as user
    // data, so a mix-up between pending loads would show.
    for (const Case& c : cases)
        m_Scene.LoadScene(c.asset, 0, std::any(c.asset));
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Failed.received.size() == std::size(cases); }));
    for (const Case& c : cases) {
        // Looked up by name because the failures may arrive in any order.
        const auto it = std::find_if(m_Failed.received.begin(), m_Failed.received.end(),
                                     [&](const auto& f) { return f.SceneAssetName == c.asset; });
        ASSERT_NE(it, m_Failed.received.end()) << c.asset.toStdString();
        EXPECT_TRUE(it->ErrorMessage.contains(c.reason)) << it->ErrorMessage.toStdString();
        EXPECT_EQ(std::any_cast<QString>(it->UserData), c.asset);
        EXPECT_FALSE(m_Scene.SceneIsLoading(c.asset));
        EXPECT_FALSE(m_Scene.SceneIsLoaded(c.asset));
    }
    EXPECT_TRUE(m_Loaded.received.empty());
    // A scene that failed must not leave a half-built item under the root.
    EXPECT_TRUE(m_Root.childItems().isEmpty());
}

} // namespace
