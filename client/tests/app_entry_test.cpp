#include "app/BuiltinDataComponent.h"
#include "app/EntryObject.h"
#include "app/LaunchOptions.h"
#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "core/HostPort.h"
#include "engine/Log.h"
#include "signin/LoginForm.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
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
        EntryObject::Current() = nullptr;
        BuildSettings::Instance().Reset();
        Constant::Setting::ServerGamePort = Constant::Setting::GamePort;
        Constant::Setting::ServerApiPort = Constant::Setting::ApiPort;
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

// A shipped authority is named relative to the settings file, so it is found wherever the package
// is installed; the environment and the command line name it as given.
TEST_F(EntryTest, TheCaFileComesFromTheSettingsBesideThemTheEnvironmentOrTheCommandLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("BuildSettings.json");
    auto write = [&](const QByteArray& json) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    };
    write(R"({"CaFile": "certs/ca.pem"})");
    ASSERT_TRUE(BuildSettings::Instance().LoadFile(file));
    EXPECT_EQ(BuildSettings::Instance().CaFile(), dir.filePath("certs/ca.pem"));
    write(R"({"CaFile": "/etc/zishi/ca.pem"})");
    ASSERT_TRUE(BuildSettings::Instance().LoadFile(file));
    EXPECT_EQ(BuildSettings::Instance().CaFile(), QStringLiteral("/etc/zishi/ca.pem"));
    write(R"({"CaFile": ""})");
    ASSERT_TRUE(BuildSettings::Instance().LoadFile(file));
    EXPECT_EQ(BuildSettings::Instance().CaFile(), QString()) << "an empty name is plaintext, not the folder";

    qputenv("ZISHI_CA_FILE", "run/tls/ca.crt");
    BuildSettings::Instance().ApplyEnvironment();
    qunsetenv("ZISHI_CA_FILE");
    EXPECT_EQ(BuildSettings::Instance().CaFile(), QStringLiteral("run/tls/ca.crt"));
    const auto options = LaunchOptions::Parse({"zishi", "--ca-file", "/tmp/other-ca.pem"}, nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->caFile, QStringLiteral("/tmp/other-ca.pem"));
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
    const auto options = LaunchOptions::Parse({"zishi", "--automation", "127.0.0.1:4700", "--data=/tmp/d", "--headless",
                                               "--editor-resources", "--announcement-host", "127.0.0.3"},
                                              nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->automation, QStringLiteral("127.0.0.1:4700"));
    EXPECT_EQ(options->dataDir, QStringLiteral("/tmp/d"));
    EXPECT_TRUE(options->headless);
    EXPECT_TRUE(options->editorResources);
    EXPECT_EQ(options->announcementHost, QStringLiteral("127.0.0.3"));

    const auto help = LaunchOptions::Parse({"zishi", "--server", "x:1:2", "--help"}, nullptr);
    ASSERT_TRUE(help) << "asking for the usage is no error, whatever else the line holds";
    EXPECT_TRUE(help->help);
    EXPECT_TRUE(LaunchOptions::Usage().contains("--server HOST[:PORT]"));

    const QList<QStringList> bad = {
        {"zishi", "--bogus"},        {"zishi", "--announcement-host", "127.0.0.130:8898:8898"},
        {"zishi", "--server=::1"},   {"zishi", "--automation", "127.0.0.1:port"},
        {"zishi", "--server"},       {"zishi", "--data="},
        {"zishi", "--headless=yes"}, {"zishi", "--editor-resources", "--updatable-resources"},
    };
    for (const QStringList& arguments : bad) {
        QString error;
        EXPECT_FALSE(LaunchOptions::Parse(arguments, &error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(HostPortTest, ReadsEveryFormThePlayerMayWriteAndSaysWhatIsWrongWithTheRest)
{
    struct Case
    {
        const char* text;
        const char* host; // nullptr: refused
        int port = 0;     // none given
        const char* authority = nullptr;
    };
    const Case cases[] = {
        {"127.0.0.130", "127.0.0.130", 0, "127.0.0.130:8898"},
        {"127.0.0.130:8898", "127.0.0.130", 8898, "127.0.0.130:8898"},
        {" 10.0.0.2:19898 ", "10.0.0.2", 19898, "10.0.0.2:19898"},
        {"game.example.net:443", "game.example.net", 443, "game.example.net:443"},
        {"localhost", "localhost", 0, "localhost:8898"},
        {"[::1]", "::1", 0, "[::1]:8898"},
        {"[::1]:9898", "::1", 9898, "[::1]:9898"},
        {"[fe80::1:2]:1", "fe80::1:2", 1, "[fe80::1:2]:1"},
        {"", nullptr},
        {"127.0.0.130:8898:8898", nullptr},
        {"::1", nullptr},
        {"::1:9898", nullptr},
        {"[::1", nullptr},
        {"[::1]9898", nullptr},
        {"[127.0.0.1]:9898", nullptr},
        {"[nothost]", nullptr},
        {"127.0.0.1:", nullptr},
        {":9898", nullptr},
        {"127.0.0.1:0", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:99999999", nullptr},
        {"127.0.0.1:+80", nullptr},
        {"127.0.0.1:80x", nullptr},
        {"999.1.1.1", nullptr},
        {"http://127.0.0.1:8898", nullptr},
        {"127.0.0.1/Announcement", nullptr},
        {"bad_host:80", nullptr},
        {"-lead.example", nullptr},
        {"two words", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const std::optional<HostPort> parsed = HostPort::Parse(QString::fromUtf8(c.text), &error);
        if (!c.host) {
            EXPECT_FALSE(parsed);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.text).trimmed())) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(parsed) << error.toStdString();
        EXPECT_EQ(parsed->host, QString::fromUtf8(c.host));
        EXPECT_EQ(parsed->port.value_or(0), c.port);
        EXPECT_EQ(parsed->Authority(8898), QString::fromUtf8(c.authority));
    }

    // The automation endpoint lets the system pick a free port; nothing else may.
    EXPECT_FALSE(HostPort::Parse("127.0.0.1:0"));
    EXPECT_EQ(HostPort::Parse("127.0.0.1:0", nullptr, HostPort::ZeroPort::Allowed)->port, 0);
    // An unbracketed IPv6 address is told how to write it.
    QString error;
    HostPort::Parse("::1", &error);
    EXPECT_TRUE(error.contains("[::1]")) << error.toStdString();
}

TEST_F(EntryTest, AddressesWithPortsReachEveryServiceAtThosePorts)
{
    BuildSettings& settings = BuildSettings::Instance();
    settings.Set(BuildSettings::ServerAddressKey, QStringLiteral("[::1]:19898"));
    settings.Set(BuildSettings::AnnouncementHostKey, QStringLiteral("127.0.0.130:18898"));
    QString error;
    ASSERT_TRUE(settings.CheckAddresses(&error)) << error.toStdString();
    GameEntry::LocateServer();
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("[::1]"));
    EXPECT_EQ(Constant::Setting::ServerGamePort, 19898);
    EXPECT_EQ(Constant::Setting::ServerApiPort, 19899);
    EXPECT_EQ(LoginForm::AnnouncementUrl("/Announcement/Version.txt"),
              QStringLiteral("http://127.0.0.130:18898/Announcement/Version.txt"));
    BuiltinDataComponent builtin;
    builtin.InitBuildInfo();
    ASSERT_NE(builtin.GetBuildInfo(), nullptr);
    EXPECT_EQ(builtin.GetBuildInfo()->CheckVersionUrl, QStringLiteral("http://127.0.0.130:18898/{0}/version.json"));

    // A host alone keeps the default ports.
    settings.Set(BuildSettings::ServerAddressKey, QStringLiteral("127.0.0.131"));
    settings.Set(BuildSettings::AnnouncementHostKey, QStringLiteral("[::1]"));
    GameEntry::LocateServer();
    EXPECT_EQ(Constant::Setting::ServerIp, QStringLiteral("127.0.0.131"));
    EXPECT_EQ(Constant::Setting::ServerGamePort, 9898);
    EXPECT_EQ(Constant::Setting::ServerApiPort, 9899);
    EXPECT_EQ(LoginForm::AnnouncementUrl("/x"), QStringLiteral("http://[::1]:8898/x"));
    builtin.InitBuildInfo();
    EXPECT_EQ(builtin.GetBuildInfo()->CheckVersionUrl, QStringLiteral("http://[::1]:8898/{0}/version.json"));

    // Whatever the source (file, variable), the start refuses a malformed address and names it.
    settings.Set(BuildSettings::AnnouncementHostKey, QStringLiteral("127.0.0.130:8898:8898"));
    EXPECT_FALSE(settings.CheckAddresses(&error));
    EXPECT_TRUE(error.contains("AnnouncementHost") && error.contains("127.0.0.130:8898:8898")) << error.toStdString();
    settings.Set(BuildSettings::AnnouncementHostKey, QStringLiteral("127.0.0.130"));
    settings.Set(BuildSettings::ServerAddressKey, QStringLiteral("127.0.0.130:65535"));
    EXPECT_FALSE(settings.CheckAddresses(&error)) << "the API would need port 65536";
    EXPECT_TRUE(error.contains("ServerAddress")) << error.toStdString();
}

} // namespace
