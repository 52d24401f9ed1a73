/*
 * Tests how asset names become files and how the loads are scheduled. A request made through the
 * fixture's Load is queued, the frame pump drives it, and its success or failure callback appends
 * one entry to m_Results, which the tests then inspect. Paths and limits are set before a load is
 * requested, and no result is expected until frames have been pumped. Other tests check the name
 * mapping directly, the default package root and the behaviour on shutdown.
 */
#include "framework_io_support.h"

#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/ResourceComponent.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using fw::ResourceComponent;
using fw::ResourceMode;

namespace {

// One finished load. A success leaves error empty, and a failure leaves bytes empty and fills
// error.
struct LoadResult
{
    QString assetName;
    QByteArray bytes;
    QString error;
    bool onMainThread = false;
};

// Both roots hold DefaultConfig.txt with different text, so the bytes that come back tell which
// root was read.
class ResourceLoadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Package.isValid());
        ASSERT_TRUE(m_Editor.isValid());
        iotest::WriteFile(m_Package.filePath("GameMain/Configs/DefaultConfig.txt"), "package config");
        iotest::WriteFile(m_Package.filePath("GameMain/DataTables/Scene.txt"), "scene table");
        iotest::WriteFile(m_Package.filePath("GameMain/Fonts/MainFont.ttf"), "font");
        iotest::WriteFile(m_Editor.filePath("GameMain/Configs/DefaultConfig.txt"), "editor config");
        m_Resource.SetReadOnlyPath(m_Package.path());
        m_Resource.SetEditorPath(m_Editor.path());
    }

    // Success and failure go into the same vector, so its order is the order in which the loads
    // finished, whatever their outcome.
    void Load(const QString& assetName, int priority)
    {
        m_Resource.LoadAsset(
            assetName, priority,
            [this](const QString& name, const QByteArray& bytes, float duration) {
                EXPECT_GE(duration, 0.0f);
                // The vector has no lock, so callbacks have to arrive on the thread that pumps the
                // frames. The flag records whether they did.
                m_Results.push_back({name, bytes, {}, QThread::currentThread() == qApp->thread()});
            },
            [this](const QString& name, const QString& error) {
                m_Results.push_back({name, {}, error, QThread::currentThread() == qApp->thread()});
            });
    }

    // Declared before m_Resource and so destroyed after it: the files stay in place as long as the
    // component exists.
    QTemporaryDir m_Package;
    QTemporaryDir m_Editor;
    ResourceComponent m_Resource;
    // Destroyed before m_Resource, so no callback may run while that component is being torn down.
    std::vector<LoadResult> m_Results;
};

TEST_F(ResourceLoadTest, PendingLoadsRunLaterHighestPriorityFirstOnTheMainThread)
{
    // With one start per frame and one load in flight, loads finish in the order they start. With
    // more in flight a quick read could overtake an earlier one and hide the priority order.
    m_Resource.SetLoadsPerFrame(1);
    m_Resource.SetMaxLoadsInFlight(1);
    Load("Assets/GameMain/Fonts/MainFont.ttf", 50);
    Load("Assets/GameMain/Scenes/Nowhere.qml", 0);
    Load("Assets/GameMain/Configs/DefaultConfig.txt", 100);
    Load("Assets/GameMain/DataTables/Scene.txt", 100);
    EXPECT_TRUE(m_Results.empty()) << "no callback may run inside LoadAsset";
    EXPECT_EQ(m_Resource.LoadingAssetCount(), 4);

    // Requested with priorities 50, 0, 100, 100, they must finish as config (100), scene table
    // (100), font (50) and Nowhere (0).
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Results.size() == 4; }));
    // Equal priorities keep request order.
    EXPECT_EQ(m_Results[0].assetName, "Assets/GameMain/Configs/DefaultConfig.txt");
    EXPECT_EQ(m_Results[0].bytes, "package config");
    EXPECT_EQ(m_Results[1].assetName, "Assets/GameMain/DataTables/Scene.txt");
    EXPECT_EQ(m_Results[2].assetName, "Assets/GameMain/Fonts/MainFont.ttf");
    EXPECT_EQ(m_Results[3].assetName, "Assets/GameMain/Scenes/Nowhere.qml");
    EXPECT_TRUE(m_Results[3].error.contains("does not exist")) << m_Results[3].error.toStdString();
    EXPECT_TRUE(m_Results[3].error.contains("Nowhere.qml"));
    for (const LoadResult& r : m_Results)
        EXPECT_TRUE(r.onMainThread) << r.assetName.toStdString();
    EXPECT_EQ(m_Resource.LoadingAssetCount(), 0);
}

TEST_F(ResourceLoadTest, ManyConcurrentLoadsAllComplete)
{
    // Runs with the default limits and mixes two files over priorities 0 to 4. No finishing order
    // is checked, only that none of the 40 is lost or fails.
    for (int i = 0; i < 40; ++i)
        Load(i % 2 ? "Assets/GameMain/Fonts/MainFont.ttf" : "Assets/GameMain/DataTables/Scene.txt", i % 5);
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Results.size() == 40; }));
    for (const LoadResult& r : m_Results)
        EXPECT_TRUE(r.error.isEmpty() && !r.bytes.isEmpty()) << r.assetName.toStdString();
}

TEST_F(ResourceLoadTest, AssetNamesMapToTheRootOfTheMode)
{
    const QString package = m_Package.path();
    const QString editor = m_Editor.path();
    // A leading "Assets/" is dropped and the rest is appended to the root, so a name without that
    // prefix reaches the same file. An empty expected value means the name is refused: "..", an
    // absolute path, a backslash or an empty name.
    struct Case
    {
        ResourceMode mode;
        QString editorPath;
        QString assetName;
        QString expected;
    } cases[] = {
        {ResourceMode::Package, editor, "Assets/GameMain/Configs/DefaultConfig.txt",
         package + "/GameMain/Configs/DefaultConfig.txt"},
        {ResourceMode::Editor, editor, "Assets/GameMain/Configs/DefaultConfig.txt",
         editor + "/GameMain/Configs/DefaultConfig.txt"},
        // An editor build without a source tree falls back to the package.
        {ResourceMode::Editor, QString(), "Assets/GameMain/Configs/DefaultConfig.txt",
         package + "/GameMain/Configs/DefaultConfig.txt"},
        // Updatable without any version list: everything comes from the package.
        {ResourceMode::Updatable, editor, "Assets/GameMain/Fonts/MainFont.ttf",
         package + "/GameMain/Fonts/MainFont.ttf"},
        {ResourceMode::Package, editor, "GameMain/Fonts/MainFont.ttf", package + "/GameMain/Fonts/MainFont.ttf"},
        {ResourceMode::Package, editor, "Assets/../secret.txt", QString()},
        {ResourceMode::Package, editor, "Assets/GameMain/../../secret.txt", QString()},
        {ResourceMode::Package, editor, "/etc/passwd", QString()},
        {ResourceMode::Package, editor, "Assets\\GameMain\\x.txt", QString()},
        {ResourceMode::Package, editor, QString(), QString()},
    };
    // Stays empty, so Updatable mode finds no version list there and has to use the package.
    QTemporaryDir writable;
    m_Resource.SetReadWritePath(writable.path());
    for (const Case& c : cases) {
        m_Resource.SetMode(c.mode);
        m_Resource.SetEditorPath(c.editorPath);
        EXPECT_EQ(m_Resource.ResolvePath(c.assetName), c.expected) << c.assetName.toStdString();
    }

    m_Resource.SetMode(ResourceMode::Editor);
    m_Resource.SetEditorPath(editor);
    // Repeats two rows as real loads, to show that loading follows the same mapping as
    // ResolvePath.
    Load("Assets/GameMain/Configs/DefaultConfig.txt", 0);
    Load("Assets/../secret.txt", 0);
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Results.size() == 2; }));
    for (const LoadResult& r : m_Results) {
        // Both loads have priority 0 and may run side by side, so results are told apart by name
        // and not by index.
        if (r.assetName.contains(".."))
            EXPECT_TRUE(r.error.contains("invalid")) << r.error.toStdString();
        else
            EXPECT_EQ(r.bytes, "editor config");
    }
}

TEST_F(ResourceLoadTest, PackageRootDefaultsToTheEnvironmentAndInstallsItselfAsLoader)
{
    // Environment variables belong to the whole process, so the old value is put back at the end
    // for later tests.
    const QByteArray saved = qgetenv("ZISHI_ASSETS");
    qputenv("ZISHI_ASSETS", "/opt/zishi/assets");
    {
        // The variable is read during construction, so it has to be set before this line.
        ResourceComponent fromEnvironment;
        EXPECT_EQ(fromEnvironment.ReadOnlyPath(), "/opt/zishi/assets");
        // The newest component takes over the published loader from the fixture's m_Resource,
        // which is still alive.
        EXPECT_EQ(fw::AssetLoader::Get(), &fromEnvironment);
    }
    // The pointer becomes null and does not fall back to m_Resource, although that one was
    // published earlier.
    EXPECT_EQ(fw::AssetLoader::Get(), nullptr) << "a destroyed component must not stay published";
    qunsetenv("ZISHI_ASSETS");
    {
        ResourceComponent nextToProgram;
        EXPECT_EQ(nextToProgram.ReadOnlyPath(), QCoreApplication::applicationDirPath() + "/assets");
    }
    if (!saved.isEmpty())
        qputenv("ZISHI_ASSETS", saved);
}

TEST_F(ResourceLoadTest, InitResourcesCompletesOnALaterFrame)
{
    bool complete = false;
    m_Resource.InitResources([&] { complete = true; });
    // Completion must not be reported from inside the call, even when there is nothing to wait
    // for.
    EXPECT_FALSE(complete);
    iotest::PumpFrames(1);
    EXPECT_TRUE(complete);
}

TEST_F(ResourceLoadTest, ShutdownDropsQueuedLoadsWithoutCallingBack)
{
    Load("Assets/GameMain/Configs/DefaultConfig.txt", 0);
    // No frame has run since Load, so the request is still queued here. The frames pumped
    // afterwards give a leftover callback the chance to show itself.
    m_Resource.Shutdown();
    iotest::PumpFrames(5);
    EXPECT_TRUE(m_Results.empty());
}

} // namespace
