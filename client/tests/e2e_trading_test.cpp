#include "support/Await.h"
#include "support/LiveGame.h"

#include "net/RpcComponent.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// A new player against the demo world opens words, buys and sells a listed one and subscribes to
// one that raises funds, each through the screens and the real server's rules.
namespace {

const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Buy = LiveGame::Forms + "BuyOrderForm(Clone)/Card/";
const QString Sell = LiveGame::Forms + "SellOrderForm(Clone)/Card/";
const QString Claim = LiveGame::Forms + "ClaimForm(Clone)/Card/";
const QString List = LiveGame::Forms + "CommonListForm(Clone)/Window/";

class TradingEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The desktop gallery lists the pictures of the home folder the client gets; the owner picks
        // this one there.
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor(0x2D, 0x5B, 0xC8));
        ASSERT_TRUE(QDir(pictures.path()).mkpath("Pictures"));
        ASSERT_TRUE(photo.save(pictures.filePath("Pictures/photo.png")));
        qunsetenv("ZISHI_GALLERY_PICK");
        qputenv("HOME", pictures.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", pictures.filePath(".config").toUtf8());
        QString error;
        ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
        ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
        ASSERT_TRUE(game.SignIn("13900000014", &error)) << error.toStdString();
    }

    // Opens the word's screen and waits for its figures; the first figure is its status.
    QString OpenWord(int id)
    {
        if (!game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", id}}))
            return {};
        const QString state = Detail + "Scroll/Content/Quote/Attributes/AttributeRow(Clone)";
        if (!game.WaitShown(state, 5000))
            return {};
        return game.Text(state);
    }
    void CloseWord()
    {
        game.Click(Detail + "Top/1");
        LiveGame::Poll([&] { return !game.Shown(Detail + "Top/1"); }, 3000);
    }
    // The first word, counting from 1, whose status figure reads `status` and, with `withAsks`,
    // that has shares offered.
    int FindWord(const QString& status, bool withAsks = false)
    {
        for (int id = 1; id <= 60; ++id) {
            const QString state = OpenWord(id);
            if (state.endsWith(status) &&
                (!withAsks || game.Text(Detail + "Scroll/Content/Book/Sell/OrderBookRow(Clone)/Price") != "暂无"))
                return id;
            CloseWord();
        }
        return 0;
    }
    // "现价 1.2 · 涨停 1.32 · 跌停 1.08" → the n-th number.
    static QString NumberIn(const QString& text, int n)
    {
        QRegularExpressionMatchIterator it = QRegularExpression("[0-9]+(\\.[0-9]+)?").globalMatch(text);
        for (int i = 0; it.hasNext(); ++i) {
            const QString number = it.next().captured(0);
            if (i == n)
                return number;
        }
        return {};
    }
    QTemporaryDir pictures;
    LiveGame game;
};

TEST_F(TradingEndToEnd, BuyAtTheAskSellPartAndSubscribe)
{
    const int listed = FindWord("已上市", true);
    ASSERT_GT(listed, 0) << "the demo world has listed words";
    EXPECT_FALSE(game.Text(Detail + "Scroll/Content/Book/Buy/OrderBookRow(Clone)/Price").isEmpty());
    game.Screenshot("stock-detail-listed");
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"end", true}}));
    game.Screenshot("stock-detail-book");
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"y", 0}}));

    // Buy 2 at the day's upper limit: the order takes the best ask at the ask's own price.
    ASSERT_TRUE(game.Click(Detail + "Bottom/1"));
    ASSERT_TRUE(game.WaitShown(Buy + "PriceInput"));
    const QString upLimit = NumberIn(game.Text(Buy + "StockHint"), 1);
    ASSERT_FALSE(upLimit.isEmpty());
    ASSERT_TRUE(game.Type(Buy + "PriceInput", upLimit));
    ASSERT_TRUE(game.Type(Buy + "AmountInput", "2"));
    EXPECT_TRUE(game.Text(Buy + "OrderHint").contains("合计支付")) << game.Text(Buy + "OrderHint").toStdString();
    game.Screenshot("buy-order");
    ASSERT_TRUE(game.Click(Buy + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("订单提交成功！")) << game.Log(30).toStdString();
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Buy + "PriceInput"); }, 3000));

    // The word's order list shows the order filled.
    ASSERT_TRUE(game.Click(Detail + "Bottom/3"));
    const QString row = List + "Scroll View/Viewport/List/CommonListItem(Clone)/Bottom";
    ASSERT_TRUE(game.WaitShown(row));
    EXPECT_TRUE(game.Text(row).contains("买入 · 已成交")) << game.Text(row).toStdString();
    ASSERT_TRUE(game.Click(List + "CloseButton"));
    LiveGame::Poll([&] { return !game.Shown(row); }, 3000);

    // After a refresh the holding is there; sell one of the two at the lower limit.
    ASSERT_TRUE(game.WaitShown(Detail + "Top/Refresh"));
    ASSERT_TRUE(game.Click(Detail + "Top/Refresh"));
    ASSERT_TRUE(game.Click(Detail + "Bottom/2"));
    ASSERT_TRUE(game.WaitShown(Sell + "PriceInput")) << "holding 2 after the buy";
    const QString downLimit = NumberIn(game.Text(Sell + "StockHint"), 2);
    ASSERT_TRUE(game.Type(Sell + "PriceInput", downLimit));
    ASSERT_TRUE(game.Type(Sell + "AmountInput", "1"));
    EXPECT_TRUE(game.Text(Sell + "OrderHint").contains("预计到账"));
    game.Screenshot("sell-order");
    ASSERT_TRUE(game.Click(Sell + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("订单提交成功！")) << game.Text("Toast/ToastLine(Clone)/Text").toStdString();
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Sell + "PriceInput"); }, 3000));
    CloseWord();

    // Subscribe 10 shares of a word that raises funds.
    const int collecting = FindWord("募集中");
    ASSERT_GT(collecting, 0);
    EXPECT_EQ(game.Text(Detail + "Scroll/Content/Book/Sell/OrderBookRow(Clone)/Price"), "暂无");
    game.Screenshot("stock-detail-crowdfunding");
    const QString before = game.Text(Detail + "Scroll/Content/Header/Status");
    ASSERT_TRUE(game.Click(Detail + "Bottom/4"));
    ASSERT_TRUE(game.WaitShown(Claim + "AmountInput"));
    EXPECT_TRUE(game.Text(Claim + "Hint").contains("你可以申购：5000"));
    ASSERT_TRUE(game.Type(Claim + "AmountInput", "10"));
    EXPECT_EQ(game.Text(Claim + "Hint"), "申购 10字 × 单价 0.1\n合计支付 1 文气");
    game.Screenshot("claim");
    ASSERT_TRUE(game.Click(Claim + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("申购成功！"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Claim + "AmountInput"); }, 3000));
    ASSERT_TRUE(game.WaitShown(Detail + "Top/Refresh"));
    ASSERT_TRUE(game.Click(Detail + "Top/Refresh"));
    EXPECT_TRUE(game.Text(Detail + "Scroll/Content/Header/Status").endsWith("可申购 4990字"))
        << before.toStdString() << " → " << game.Text(Detail + "Scroll/Content/Header/Status").toStdString();
}

TEST_F(TradingEndToEnd, TheOwnerReplacesTheAvatarAndSeesItAgainAfterReopening)
{
    // A word of this player's own, made over a second connection of the same account.
    RpcComponent rpc;
    rpc.ConnectToServer(game.Host().toStdString() + ":9898");
    AccountClient::Token auth;
    auth.set_token(game.StoredToken());
    ASSERT_FALSE(auth.token().empty());
    ASSERT_EQ(Await(rpc.AccountClient().auth(auth)).code(), 0);
    const int me = Await(rpc.AccountClient().getInfo({})).id();
    com::brindlecove::grpc::service::SetStockForm word;
    word.set_name("墨韵");
    word.set_topicid(101);
    word.set_title("墨韵书香");
    word.set_description("一个字的头像");
    ASSERT_EQ(Await(rpc.StockClient().createStock(word)).code(), 0);
    AccountClient::Pager pager;
    pager.set_size(10);
    int id = 0;
    const auto watching = Await(rpc.AccountClient().myWatch(pager));
    for (const auto& watched : watching.content())
        if (watched.owner() == me)
            id = watched.id();
    ASSERT_GT(id, 0);

    const QString glyph = Detail + "Scroll/Content/Header/Icon/Glyph";
    ASSERT_FALSE(OpenWord(id).isEmpty());
    ASSERT_TRUE(game.WaitShown(Detail + "Scroll/Content/Header/Manage")) << "the owner manages the word";
    EXPECT_TRUE(game.Shown(glyph)) << "no picture yet: the seal shows";
    ASSERT_TRUE(game.Click(Detail + "Scroll/Content/Header/Icon"));
    const QString gallery = "Overlay/GalleryOverlay/";
    ASSERT_TRUE(game.WaitShown(gallery + "Pictures/Picture")) << game.Log(20).toStdString();
    EXPECT_EQ(game.ShownTexts(gallery + "Pictures/Picture/Name"), QStringList{"photo.png"});
    ASSERT_TRUE(game.Click(gallery + "Pictures/Picture"));
    ASSERT_TRUE(LiveGame::Poll(
        [&] { return game.Log(40).contains(QString("Upload stock avatar:%1 succeeded").arg(id)); }, 10000))
        << game.Log(20).toStdString();
    EXPECT_TRUE(LiveGame::Poll([&] { return !game.Shown(glyph); }, 3000)) << "the uploaded picture shows";
    CloseWord();

    ASSERT_FALSE(OpenWord(id).isEmpty());
    EXPECT_TRUE(LiveGame::Poll([&] { return !game.Shown(glyph); }, 5000)) << "the picture comes back from the store";
    game.Screenshot("stock-detail-avatar");
}

} // namespace
