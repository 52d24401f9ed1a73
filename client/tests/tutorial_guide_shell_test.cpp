#include "support/TestHost.h"

#include "core/GameEntry.h"
#include "app/Shell.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "tutorial/Guide.h"
#include "tutorial/GuideLayer.h"
#include "tutorial/TutorialGuideController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// The guide layer in the real first scene, over the real login form of a client signed in to
// nothing yet, against zishi-server --demo; driven and photographed through the automation endpoint.
namespace {

const QString Forms = QStringLiteral("Framework/Builtin/UI/UI Form Instances/UI Group - Default/");
const QString Login = Forms + QStringLiteral("LoginForm(Clone)/");

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The endpoint lives in this process, so waiting for a reply keeps the event loop turning.
class Automation
{
  public:
    bool Connect(const QString& host, quint16 port)
    {
        m_Socket.connectToHost(host, port);
        return WaitFor([&] { return m_Socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }

    QJsonObject operator()(QJsonObject request)
    {
        request.insert("id", ++m_Id);
        m_Socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        if (!WaitFor([&] { return m_Socket.canReadLine(); }, 20000))
            return {};
        return QJsonDocument::fromJson(m_Socket.readLine()).object();
    }

    bool Ok(QJsonObject request) { return (*this)(std::move(request)).value("ok").toBool(); }
    bool Shown(const QString& path) { return (*this)({{"cmd", "exists"}, {"path", path}}).value("visible").toBool(); }

  private:
    QTcpSocket m_Socket;
    int m_Id = 0;
};

class GuideOverLoginTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const QString bin = qEnvironmentVariable("ZISHI_BIN_DIR");
        const QString source = qEnvironmentVariable("ZISHI_SOURCE_DIR");
        ASSERT_TRUE(QFile::exists(bin + "/zishi-server")) << "build zishi-server first";
        ASSERT_TRUE(serverData.isValid() && clientData.isValid() && shots.isValid());
        screenshots = qEnvironmentVariable("ZISHI_SCREENSHOT_DIR", shots.path());
        const QString host = TestHost::QAddress();

        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(bin + "/zishi-server",
                     {"--demo", "--data", serverData.path(), "--host", host, "--content", source + "/server/content"});
        ASSERT_TRUE(server.waitForStarted(5000));
        for (int port : {9899, 8898})
            ASSERT_TRUE(WaitFor(
                [&] {
                    QTcpSocket probe;
                    probe.connectToHost(host, quint16(port));
                    return probe.waitForConnected(200);
                },
                10000))
                << "port " << port << ": " << server.readAll().toStdString();

        // A first run: the client's preferences start empty in a folder of their own.
        QStandardPaths::setTestModeEnabled(false);
        LaunchOptions options;
        options.server = host;
        options.announcementHost = host;
        options.dataDir = clientData.path();
        options.automation = host + ":0";
        Log::ClearHistory();
        shell = std::make_unique<Shell>(options);
        ASSERT_TRUE(shell->Start());
        const QRegularExpression listening("Automation endpoint listening on [0-9.]+:(\\d+)");
        const auto match = listening.match(Log::LastLines(200).join('\n'));
        ASSERT_TRUE(match.hasMatch());
        ASSERT_TRUE(automation.Connect(host, quint16(match.captured(1).toUInt())));
    }

    void TearDown() override
    {
        shell.reset();
        QStandardPaths::setTestModeEnabled(true);
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }

    QImage Screenshot(const QString& name)
    {
        const QString file = QDir(screenshots).filePath(name + ".png");
        EXPECT_TRUE(automation.Ok({{"cmd", "screenshot"}, {"file", file}})) << name.toStdString();
        return QImage(file);
    }

    QQuickItem* Node(const QString& path) const { return engine::NodePath::Find(shell->Window()->contentItem(), path); }

    QPoint OnScreen(const QString& path) const
    {
        QQuickItem* item = Node(path);
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }

    QTemporaryDir serverData, clientData, shots;
    QString screenshots;
    QProcess server;
    std::unique_ptr<Shell> shell;
    Automation automation;
};

TEST_F(GuideOverLoginTest, MasksEveryFormAndLetsOnlyTheStartButtonThrough)
{
    ASSERT_TRUE(WaitFor([&] { return automation.Shown(Login + "Buttons/StartButton"); }, 20000));
    // The newest announcement opens by itself on a first run; close it to see the login form.
    const QString announcement = Forms + "AnnouncementForm(Clone)/Card/CloseButton";
    ASSERT_TRUE(WaitFor([&] { return automation.Shown(announcement); }, 10000));
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", announcement}}));
    ASSERT_TRUE(WaitFor([&] { return !automation.Shown(announcement); }, 5000));
    WaitFor([] { return false; }, 500); // the login form's fade settles
    const QImage plain = shell->Window()->grabWindow();

    // Stacked above the forms and below the toasts.
    auto z = [&](const char* path) { return Node(QLatin1String(path))->z(); };
    EXPECT_GT(z("GuideCanvas"), z("Framework"));
    EXPECT_LT(z("GuideCanvas"), z("Toast"));

    GuideLayer* layer = GuideLayer::Current();
    ASSERT_NE(layer, nullptr) << "GameEntry::GuideObject is the guide layer";
    Guide* guide = layer->GetGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->RootLayer(), Node("Canvas"));
    QQuickItem* start = Node(Login + "Buttons/StartButton");
    // The overlay alone, driven by hand: the script would take it over.
    TutorialGuideController* script = TutorialGuideController::Current();
    ASSERT_NE(script, nullptr) << "the layer carries the tutorial";
    script->SetEnabled(false);
    int counted = 0;
    layer->SetActive(true);
    guide->SetNextTarget(start, false, [&] { ++counted; });
    guide->SetClickTarget(start);
    ASSERT_TRUE(WaitFor([&] { return guide->CurrentSize() - guide->Diameter() < 0.5f; }, 5000));
    WaitFor([] { return false; }, 100);
    const QImage masked = Screenshot("guide-mask-sample");
    ASSERT_EQ(masked.size(), plain.size());

    // The start button shows as it was; the seal far above it is washed in ink.
    const QPoint button = OnScreen(Login + "Buttons/StartButton");
    EXPECT_EQ(masked.pixelColor(button), plain.pixelColor(button));
    const QPoint seal = OnScreen(Login + "Brand");
    EXPECT_LT(masked.pixelColor(seal).lightness(), plain.pixelColor(seal).lightness() / 2);

    // The announcement button lies inside the hole, but it is not the target: nothing opens.
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", Login + "Buttons/AnnouncementButton"}}));
    WaitFor([] { return false; }, 500);
    EXPECT_FALSE(automation.Shown(announcement));
    EXPECT_EQ(counted, 0);

    // The start button works through the overlay: no token yet, so it asks for the phone.
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", Login + "Buttons/StartButton"}}));
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(WaitFor([&] { return automation.Shown(Forms + "PhoneLoginForm(Clone)/Card/ConfirmButton"); }, 10000));

    // Deactivated, the layer covers nothing.
    layer->SetActive(false);
    EXPECT_FALSE(automation.Shown("GuideCanvas/GuideLayer/Guide"));
}

} // namespace
