/*
 * Tests the choices made at program start: which server address wins, where the guide layer is
 * found and which command lines are accepted. Settings come from JSON, the environment or the
 * parsed options, and GameEntry::LocateServer turns the result into the address the client uses.
 * The settings, the log, the environment and the current EntryObject belong to the whole process,
 * so the fixture restores them around each test. The address itself is not restored, which is why
 * the first test depends on its place.
 */
#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "app/EntryObject.h"
#include "core/GameEntry.h"
#include "app/LaunchOptions.h"
#include "engine/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

namespace {

bool LogHas(const QString& text)
{
    for (const QString& line : Log::LastLines(200))
        if (line.contains(text))
            return true;
    return false;
}

// Builds an item tree from QML text, adding the QtQuick import that the callers leave out. The
// caller owns the root and must check it: text that does not compile or has another kind of root
// gives null and a failed expectation with the error.
std::unique_ptr<QQuickItem> MakeTree(QQmlEngine& engine, const QByteArray& qml)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n" + qml, QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    EXPECT_TRUE(root) << component.errorString().toStdString();
    return root;
}

class EntryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        BuildSettings::Instance().Reset();
        Log::ClearHistory();
    }
    void TearDown() override
    {
        // The tests store the address of a local EntryObject here, which is gone once the test
        // body ends.
        EntryObject::Current() = nullptr;
        BuildSettings::Instance().Reset();
        qunsetenv("ZISHI_SERVER");
        qunsetenv("ZISHI_SERVER_ADDRESS");
    }
    QQmlEngine engine;
};

// Must stay the first test of this program: it sees the address before anything located the server.
TEST_F(EntryTest, ServerIpIsLoopbackUntilLocateServerThenTheBuildSetting)
{
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.1"));

    ASSERT_TRUE(BuildSettings::Instance().LoadJson(R"({"ServerAddress": "127.0.0.42"})"));
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.1")) << "reading settings must not move the server";
    // Loading only stores the setting; this call is what copies it into ServerIp.
    GameEntry::LocateServer();
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.42"));
    EXPECT_TRUE(LogHas(QStringLiteral("ServerIp: 127.0.0.42")));
}

TEST_F(EntryTest, EnvironmentOverridesTheFileAndTheCommandLineOverridesBoth)
{
    ASSERT_TRUE(BuildSettings::Instance().LoadJson(R"({"ServerAddress": "127.0.0.42", "CallTimeoutMs": 2500})"));
    qputenv("ZISHI_SERVER", "127.0.0.43");
    BuildSettings::Instance().ApplyEnvironment();
    GameEntry::LocateServer();
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.43"));
    // The environment replaces only the settings it names, so the timeout from the file survives.
    EXPECT_EQ(BuildSettings::Instance().CallTimeoutMs(), 2500);

    // The names other tools (./x run, the server's credentials) pass the settings under.
    EXPECT_TRUE(BuildSettings::EnvironmentNames(BuildSettings::OssAccessKeyIdKey).contains("ZISHI_OSS_ACCESS_KEY_ID"));
    EXPECT_TRUE(
        BuildSettings::EnvironmentNames(BuildSettings::OssAccessKeySecretKey).contains("ZISHI_OSS_ACCESS_KEY_SECRET"));
    EXPECT_TRUE(
        BuildSettings::EnvironmentNames(BuildSettings::AnnouncementHostKey).contains("ZISHI_ANNOUNCEMENT_HOST"));

    const auto options = LaunchOptions::Parse({"zishi", "--server", "127.0.0.44"}, nullptr);
    ASSERT_TRUE(options);
    // Parsing only fills the options and does not touch the settings, so the value is handed over
    // here.
    BuildSettings::Instance().Set(BuildSettings::ServerAddressKey, options->server);
    GameEntry::LocateServer();
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.44"));
}

TEST_F(EntryTest, BuildSettingsRefuseTextThatIsNotAnObjectAndKeepTheirValues)
{
    ASSERT_TRUE(BuildSettings::Instance().LoadJson(R"({"OssEndpoint": "http://127.0.0.5:8899"})"));
    QString error;
    // This text is broken JSON, while the one below is valid but an array. Both are refused, and
    // the second call shows that the error argument may be left out.
    EXPECT_FALSE(BuildSettings::Instance().LoadJson("[1, 2", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(BuildSettings::Instance().LoadJson("[1, 2]"));
    EXPECT_EQ(BuildSettings::Instance().OssEndpoint(), QStringLiteral("http://127.0.0.5:8899"));
    // The loaded text does not mention this setting, so its default answers.
    EXPECT_EQ(BuildSettings::Instance().HttpTimeoutMs(), 10000);
}

TEST_F(EntryTest, GuideObjectIsTheLayerInsideTheGuideCanvasNotTheCanvas)
{
    // A decoy GuideLayer elsewhere and an unnamed wrapper between the canvas and its layer.
    auto root = MakeTree(engine, R"(
        Item {
            Item { objectName: "Canvas"; Item { objectName: "GuideLayer" } }
            Item { objectName: "GuideCanvas"
                Item { Item { objectName: "GuideLayer"; visible: false } }
            }
        })");
    ASSERT_TRUE(root);
    EntryObject entry;
    entry.rootItem = root.get();
    EntryObject::Current() = &entry;

    // The search starts from the current EntryObject's root item, so both have to be set before
    // this call.
    GameEntry::InitCustomComponents();

    ASSERT_NE(GameEntry::GuideObject, nullptr);
    EXPECT_EQ(GameEntry::GuideObject->objectName(), QStringLiteral("GuideLayer"));
    // The wrapper has no name and lies in between, so the canvas is two parents up. For the decoy
    // the same two steps would end at the unnamed root.
    QQuickItem* canvas = GameEntry::GuideObject->parentItem()->parentItem();
    EXPECT_EQ(canvas->objectName(), QStringLiteral("GuideCanvas"));
}

TEST_F(EntryTest, MissingGuideLayerIsLoggedAndTheRestOfTheStartGoesOn)
{
    auto root = MakeTree(engine, R"(Item { Item { objectName: "GuideCanvas" } })");
    ASSERT_TRUE(root);
    EntryObject entry;
    entry.rootItem = root.get();
    EntryObject::Current() = &entry;
    // Lets the last check below prove that the server is still located although the guide layer
    // was not found.
    ASSERT_TRUE(BuildSettings::Instance().LoadJson(R"({"ServerAddress": "127.0.0.45"})"));

    GameEntry::InitCustomComponents();

    EXPECT_EQ(GameEntry::GuideObject, nullptr);
    EXPECT_TRUE(LogHas(QStringLiteral("[ERROR]"))) << Log::LastLines(5).join('\n').toStdString();
    EXPECT_TRUE(LogHas(QStringLiteral("GuideCanvas/GuideLayer")));
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.45"));
}

TEST(LaunchOptionsTest, ParsesEveryOptionAndRefusesBadOnes)
{
    // Values are accepted both as the next argument and after an equals sign, and the flags stand
    // alone.
    const auto options = LaunchOptions::Parse({"zishi", "--automation", "127.0.0.1:4700", "--data=/tmp/d", "--headless",
                                               "--editor-resources", "--announcement-host", "127.0.0.3"},
                                              nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->automation, QStringLiteral("127.0.0.1:4700"));
    EXPECT_EQ(options->dataDir, QStringLiteral("/tmp/d"));
    EXPECT_TRUE(options->headless);
    EXPECT_TRUE(options->editorResources);
    EXPECT_EQ(options->announcementHost, QStringLiteral("127.0.0.3"));

    // In order: an unknown option, a missing value, an empty value, a value given to a plain flag,
    // and two resource modes that exclude each other.
    const QList<QStringList> bad = {
        {"zishi", "--bogus"},
        {"zishi", "--server"},
        {"zishi", "--data="},
        {"zishi", "--headless=yes"},
        {"zishi", "--editor-resources", "--updatable-resources"},
    };
    for (const QStringList& arguments : bad) {
        QString error;
        EXPECT_FALSE(LaunchOptions::Parse(arguments, &error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
