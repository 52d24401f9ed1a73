#include "support/LiveGame.h"

#include "TestPki.h"
#include "framework/TransportSecurity.h"
#include "net/RpcComponent.h"
#include "support/Await.h"
#include "support/TestHost.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The real server over TLS on every port, with the certificates `./x run --tls` makes, and the real
// client trusting that authority only: a new player signs in, trades and replaces the picture of a
// word of their own. A client that trusts another authority says why in its log and shows the
// network failure. A client that cannot read the authority it was given does not start.
namespace {

const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Buy = LiveGame::Forms + "BuyOrderForm(Clone)/Card/";

class TlsEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QProcess make;
        make.start(qEnvironmentVariable("ZISHI_SOURCE_DIR") + "/scripts/throwaway-tls", {tls.path(), game.Host()});
        ASSERT_TRUE(make.waitForFinished(30000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
        QString error;
        ASSERT_TRUE(game.StartServer(true, &error, {"--tls-cert", Tls("server.crt"), "--tls-key", Tls("server.key")}))
            << error.toStdString();
    }
    void TearDown() override { fw::TransportSecurity::Disable(); }

    QString Tls(const QString& name) const { return tls.filePath(name); }

    QTemporaryDir tls;
    LiveGame game;
};

TEST_F(TlsEndToEnd, ANewPlayerSignsInTradesAndUploadsAnAvatarOverTls)
{
    QTemporaryDir pictures;
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(0x12, 0xA1, 0x50));
    ASSERT_TRUE(photo.save(pictures.filePath("photo.png")));
    qputenv("ZISHI_GALLERY_PICK", pictures.filePath("photo.png").toUtf8());
    QString error;
    ASSERT_TRUE(game.StartClient(&error, {}, {"--ca-file", Tls("ca.crt")})) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900000031", &error)) << error.toStdString();
    EXPECT_TRUE(game.Log(400).contains("TLS to the servers"));

    // A buy at the upper limit of the first listed word with offers, through the screens.
    int listed = 0;
    for (int id = 1; id <= 60 && !listed; ++id) {
        ASSERT_TRUE(game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", id}}));
        const QString state = Detail + "Scroll/Content/Quote/Attributes/AttributeRow(Clone)";
        ASSERT_TRUE(game.WaitShown(state, 5000));
        if (game.Text(state).endsWith("已上市") &&
            game.Text(Detail + "Scroll/Content/Book/Sell/OrderBookRow(Clone)/Price") != "暂无") {
            listed = id;
            break;
        }
        game.Click(Detail + "Top/1");
        LiveGame::Poll([&] { return !game.Shown(Detail + "Top/1"); }, 3000);
    }
    ASSERT_GT(listed, 0);
    ASSERT_TRUE(game.Click(Detail + "Bottom/1"));
    ASSERT_TRUE(game.WaitShown(Buy + "PriceInput"));
    QString upLimit = game.Text(Buy + "StockHint").section("涨停 ", 1).section(' ', 0, 0);
    ASSERT_FALSE(upLimit.isEmpty()) << game.Text(Buy + "StockHint").toStdString();
    ASSERT_TRUE(game.Type(Buy + "PriceInput", upLimit));
    ASSERT_TRUE(game.Type(Buy + "AmountInput", "1"));
    ASSERT_TRUE(game.Click(Buy + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("订单提交成功！")) << game.Log(30).toStdString();
    LiveGame::Poll([&] { return !game.Shown(Buy + "PriceInput"); }, 3000);
    game.Click(Detail + "Top/1");
    LiveGame::Poll([&] { return !game.Shown(Detail + "Top/1"); }, 3000);

    // A word of the player's own, made over a second TLS connection of the same account, gets a
    // picture uploaded under the grant the game gives.
    QString trustError;
    ASSERT_TRUE(fw::TransportSecurity::Enable(Tls("ca.crt"), &trustError)) << trustError.toStdString();
    RpcComponent rpc;
    rpc.ConnectToServer(game.Host().toStdString() + ":9898");
    AccountClient::Token auth;
    auth.set_token(game.StoredToken());
    ASSERT_EQ(Await(rpc.AccountClient().auth(auth)).code(), 0);
    const int me = Await(rpc.AccountClient().getInfo({})).id();
    com::brindlecove::grpc::service::SetStockForm word;
    word.set_name("密语");
    word.set_topicid(101);
    word.set_title("加密的字");
    word.set_description("头像经由授权上传");
    ASSERT_EQ(Await(rpc.StockClient().createStock(word)).code(), 0);
    AccountClient::Pager pager;
    pager.set_size(10);
    int id = 0;
    const auto watching = Await(rpc.AccountClient().myWatch(pager));
    for (const auto& watched : watching.content())
        if (watched.owner() == me)
            id = watched.id();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", id}}));
    ASSERT_TRUE(game.WaitShown(Detail + "Scroll/Content/Header/Manage"));
    ASSERT_TRUE(game.Click(Detail + "Scroll/Content/Header/Icon"));
    EXPECT_TRUE(LiveGame::Poll(
        [&] { return game.Log(40).contains(QString("Upload stock avatar:%1 succeeded").arg(id)); }, 10000))
        << game.Log(20).toStdString();
    qunsetenv("ZISHI_GALLERY_PICK");
    // The server kept it: a JPEG of the green the gallery gave, under the word's own key.
    const QImage stored(game.ServerData() + QString("/objects/brindlecove/stock/%1.jpg").arg(id));
    ASSERT_FALSE(stored.isNull());
    const QColor middle = stored.pixelColor(stored.width() / 2, stored.height() / 2);
    EXPECT_LT(middle.red(), 60);
    EXPECT_GT(middle.green(), 130);
}

TEST_F(TlsEndToEnd, AClientThatTrustsAnotherAuthoritySaysWhyAndShowsTheNetworkFailure)
{
    TestPki stranger("an authority the server does not use");
    const QString strangerFile = tls.filePath("stranger.crt");
    ASSERT_TRUE(TestPki::Write(strangerFile.toStdString(), stranger.AuthorityPem()));
    // Named by the environment this time, as a packaged client would be pointed at its authority.
    qputenv("ZISHI_CA_FILE", strangerFile.toUtf8());
    QString error;
    const bool started = game.StartClient(&error);
    qunsetenv("ZISHI_CA_FILE");
    ASSERT_TRUE(started) << error.toStdString();
    // The first request, for the version file, is refused: the start stays and says so.
    EXPECT_TRUE(game.Toasted("网络连接失败！")) << game.Log(20).toStdString();
    EXPECT_TRUE(game.Log(100).contains(QString("TLS: refused the certificate of %1:8898").arg(game.Host())))
        << game.Log(20).toStdString();
    EXPECT_FALSE(game.Shown(LiveGame::Forms + "LoginForm(Clone)/Buttons/StartButton"));
}

TEST_F(TlsEndToEnd, AClientThatCannotReadItsAuthorityDoesNotStart)
{
    // Trusting nobody would only fail later and elsewhere; speaking plaintext instead would be worse.
    const QString missing = tls.filePath("no-such-ca.crt");
    QTemporaryDir data;
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    client.setProcessEnvironment(env);
    client.start(qEnvironmentVariable("ZISHI_BIN_DIR") + "/zishi",
                 {"--server", game.Host(), "--announcement-host", game.Host(), "--data", data.path(), "--headless",
                  "--ca-file", missing});
    ASSERT_TRUE(client.waitForFinished(20000));
    const QString said = QString::fromUtf8(client.readAll());
    EXPECT_EQ(client.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("Can not read the CA file '" + missing + "'")) << said.toStdString();
}

} // namespace
