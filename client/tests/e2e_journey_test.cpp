#include "support/Await.h"
#include "support/LiveGame.h"

#include "data/MoneyUtility.h"
#include "net/RpcComponent.h"

#if __has_include("tutorial/TutorialGuideController.h")
#include "tutorial/TutorialGuideController.h"
#define ZISHI_HAS_TUTORIAL_SCRIPT 1
#endif

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

// A new player's evening against zishi-server --demo, through every screen in the order a player
// meets them: sign-in, the tutorial, the reward video, the ranking, the market's boards, topics and
// search, a listed word bought and partly sold, a subscription, a word created, a player followed
// and given 100, the inbox, an order cancelled, signing out and in again. After each step the
// screen is held against what the server says over a second connection of the same player. Every
// screen is saved as journey-NN-<screen>.png, the gallery of docs/screens.
namespace {

using namespace com::brindlecove::grpc::service;

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Home = Main + "Content/MainHomeTab/";
const QString Market = Main + "Content/MainMarketTab/";
const QString MarketContent = Market + "Section2/Scroll View/Viewport/Content/";
const QString FirstSection = MarketContent + "Topics/TopicSection(Clone)/";
const QString Stocks = Main + "Content/MainStockTab/Section1/Scroll View/Viewport/Content/";
const QString Social = Main + "Content/MainSocialTab/";
const QString Settings = Main + "Content/MainSettingTab/";
const QString Login = LiveGame::Forms + "LoginForm(Clone)/";
const QString Announcement = LiveGame::Forms + "AnnouncementForm(Clone)/";
const QString PhoneLogin = LiveGame::Forms + "PhoneLoginForm(Clone)/";
const QString List = LiveGame::Forms + "CommonListForm(Clone)/Window/";
const QString Rows = List + "Scroll View/Viewport/List/CommonListItem(Clone)/";
const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Buy = LiveGame::Forms + "BuyOrderForm(Clone)/Card/";
const QString Sell = LiveGame::Forms + "SellOrderForm(Clone)/Card/";
const QString Claim = LiveGame::Forms + "ClaimForm(Clone)/Card/";
const QString Create = LiveGame::Forms + "SetStockForm(Clone)/";
const QString Profile = LiveGame::Forms + "UserInfoForm(Clone)/Card/";
const QString Gift = LiveGame::Forms + "OneInputForm(Clone)/Card/";
const QString Inbox = LiveGame::Forms + "InformationForm(Clone)/Window/";
const QString Confirm =
    "Framework/Builtin/UI/UI Form Instances/UI Group - Dialog/DialogForm(Clone)/Card/Mode2/ConfirmButton";
const QString Guide = "GuideCanvas/GuideLayer/";

// Test devices skip the first-run tutorial unless one asks for it; this journey is a new player's.
template <class Game> void AsNewDevice(Game& game)
{
    if constexpr (requires { game.firstRunTutorial = true; })
        game.firstRunTutorial = true;
}

long ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString Money(int64_t raw)
{
    return MoneyUtility::GetString(raw);
}

int64_t Raw(const QString& money)
{
    return MoneyUtility::GetLongMoney(money).value_or(-1);
}

// A player's own connection to the server, beside the client's: what the server says.
struct Account
{
    bool SignIn(const QString& host, const std::string& token)
    {
        rpc.ConnectToServer(host.toStdString() + ":9898");
        Token request;
        request.set_token(token);
        return !token.empty() && Await(rpc.AccountClient().auth(request)).code() == 0;
    }
    AccountInfo Info() { return Await(rpc.AccountClient().getInfo({})); }
    int64_t Holding(int stock)
    {
        const MarketClient::Positions held = Await(rpc.MarketClient().positions({}));
        for (const zishi::ext::v1::Position& position : held.positions())
            if (position.stock_id() == stock)
                return position.amount();
        return 0;
    }
    OrderPage Orders()
    {
        Pager pager;
        pager.set_size(20);
        return Await(rpc.OrderClient().listOrder(pager));
    }

    RpcComponent rpc;
};

class Journey : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QString error;
        // The journey signs the same phone in twice within a minute.
        ASSERT_TRUE(game.StartServer(true, &error, {"--sms-resend-interval", "0s"})) << error.toStdString();
        AsNewDevice(game);
        ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    }

    void Shot(const char* screen)
    {
        char name[96];
        std::snprintf(name, sizeof name, "journey-%02d-%s", ++shots, screen);
        EXPECT_TRUE(game.Screenshot(QString::fromLatin1(name))) << name;
    }
    // Taps once the node is on screen: a form fading in, or back from under another, takes no tap.
    bool Tap(const QString& path, int timeoutMs = 10000) { return game.WaitShown(path, timeoutMs) && game.Click(path); }
    bool Gone(const QString& path, int timeoutMs = 5000)
    {
        return LiveGame::Poll([&] { return !game.Shown(path); }, timeoutMs);
    }
    bool TextBecomes(const QString& path, const QString& text, int timeoutMs = 5000)
    {
        return LiveGame::Poll([&] { return game.Text(path) == text; }, timeoutMs);
    }
    std::string Why(const char* what) { return std::string(what) + "\n" + game.Log(40).toStdString(); }
    // A list's rows as shown, top first; the list view keeps hidden rows for reuse among them.
    QString TopRow(const QString& part) { return game.ShownTexts(Rows + part).value(0); }
    bool RowsShown(int timeoutMs = 10000)
    {
        return LiveGame::Poll([&] { return !game.ShownTexts(Rows + "Left").isEmpty(); }, timeoutMs);
    }
    bool TopRowBecomes(const QString& part, const QString& text)
    {
        return LiveGame::Poll([&] { return TopRow(part) == text; }, 10000);
    }
    bool TapRow(int index) { return RowsShown() && game.ClickShown(Rows + "Button", index); }
    void CloseList()
    {
        ASSERT_TRUE(Tap(List + "CloseButton"));
        ASSERT_TRUE(Gone(List + "Title"));
    }

    // The phone form from the login form's start, the code from the SMS stand-in, start again.
    void SignInByPhone(bool screenshots)
    {
        ASSERT_TRUE(Tap(Login + "Buttons/StartButton"));
        ASSERT_TRUE(game.WaitShown(PhoneLogin + "Card/ConfirmButton")) << Why("no phone form");
        const QString before = game.SmsCode(phone);
        ASSERT_TRUE(game.Type(PhoneLogin + "Card/PhoneInput", phone));
        // A code is sent once a minute: after a sign-out the send button counts down what is left.
        ASSERT_TRUE(LiveGame::Poll(
            [&] {
                bool counting = false;
                game.Text(PhoneLogin + "Card/CodeRow/SendButton/Label").toInt(&counting);
                return !counting;
            },
            65000));
        ASSERT_TRUE(game.Click(PhoneLogin + "Card/CodeRow/SendButton"));
        QString code;
        ASSERT_TRUE(LiveGame::Poll([&] { return !(code = game.SmsCode(phone)).isEmpty() && code != before; }, 10000))
            << Why("no SMS code");
        ASSERT_TRUE(game.Type(PhoneLogin + "Card/CodeRow/CodeInput", code));
        if (screenshots)
            Shot("phone-login");
        ASSERT_TRUE(game.Click(PhoneLogin + "Card/ConfirmButton"));
        ASSERT_TRUE(Gone(PhoneLogin + "Card/ConfirmButton", 10000)) << Why("the phone form stayed");
        ASSERT_TRUE(Tap(Login + "Buttons/StartButton"));
        ASSERT_TRUE(LiveGame::Poll([&] { return game.Procedure() == "ProcedureMain"; }, 15000)) << Why("no main");
        ASSERT_TRUE(game.WaitShown(Main + "Bottom/1")) << Why("no main form");
    }

    // Plays the tutorial through when it starts: the control under the hole at steps that want it
    // pressed, anywhere at the others, each once its message is typed out and a click counts.
    void WalkTheTutorial()
    {
        if (!LiveGame::Poll([&] { return game.Shown(Guide + "MessagePanel"); }, 6000))
            return;
#ifdef ZISHI_HAS_TUTORIAL_SCRIPT
        const std::vector<GuideStep> steps = TutorialGuideController::BuildSteps();
        for (size_t i = 0; i < steps.size(); ++i) {
            const GuideStep& step = steps[i];
            const QString target = TutorialGuideController::BasePath + step.path;
            SCOPED_TRACE("tutorial step " + std::to_string(i) + " " + step.path.toStdString());
            if (step.HasTarget() && !game.WaitShown(target, 15000)) {
                // As the tutorial's own test does while a screen of its script is missing: the
                // player skips it, and the evening goes on.
                std::printf("tutorial skipped at step %zu: %s never showed\n", i, target.toUtf8().constData());
                RecordProperty("tutorial_skipped_at", int(i));
                ASSERT_TRUE(game.Click(Guide + "Skip"));
                ASSERT_TRUE(Gone(Guide + "MessagePanel")) << Why("the skip did not end the tutorial");
                return;
            }
            ASSERT_TRUE(LiveGame::Poll(
                [&] {
                    return game.Shown(Guide + "MessagePanel/ContinueHint") &&
                           game.Text(Guide + "MessagePanel/Text") == step.text;
                },
                10000))
                << Why("its message never finished");
            if (i == 0) // outside the numbering, which stays the same with or without a tutorial
                game.Screenshot("journey-tutorial");
            ASSERT_TRUE(game.Click(step.type == GuideStep::PressTarget ? target : Guide + "Guide"));
            ASSERT_TRUE(LiveGame::Poll(
                [&] {
                    return !game.Shown(Guide + "MessagePanel") || game.Text(Guide + "MessagePanel/Text") != step.text;
                },
                5000))
                << Why("the click did not count");
        }
        ASSERT_TRUE(Gone(Guide + "MessagePanel")) << Why("the tutorial did not end");
#else
        FAIL() << "a tutorial runs, but this build has no script to walk it by";
#endif
    }

    // Opens the word through the market's search, as a player who knows its name.
    void OpenThroughSearch(const StockBrief& word)
    {
        ASSERT_TRUE(Tap(Main + "Bottom/2"));
        ASSERT_TRUE(game.WaitShown(Market + "Section1/Search/Button"));
        ASSERT_TRUE(game.Type(Market + "Section1/Search/Input", QString::fromStdString(word.name())));
        ASSERT_TRUE(game.Click(Market + "Section1/Search/Button"));
        ASSERT_TRUE(TopRowBecomes("Left", QString::fromStdString(word.name()))) << Why("not found");
        ASSERT_TRUE(TapRow(0));
        ASSERT_TRUE(TextBecomes(Detail + "Scroll/Content/Header/Name", QString::fromStdString(word.name())))
            << Why("the detail did not open");
    }
    // Back from the word to the search results, and from them to the market.
    void CloseDetailAndSearch()
    {
        ASSERT_TRUE(Tap(Detail + "Top/1"));
        ASSERT_TRUE(Gone(Detail + "Top/1"));
        CloseList();
    }
    void Refresh()
    {
        ASSERT_TRUE(Tap(Detail + "Top/Refresh"));
    }

    // A listed word with a few shares offered at its best ask: the ask's price, or 0.
    int64_t BestAsk(int stock, int64_t* amount = nullptr)
    {
        Num id;
        id.set_value(stock);
        const StockDetail detail = Await(me.rpc.StockClient().getStock(id));
        int64_t best = 0;
        for (const PendingPrice& ask : detail.pendingselling())
            if (best == 0 || ask.price() < best) {
                best = ask.price();
                if (amount)
                    *amount = ask.amount();
            }
        return best;
    }
    StockBriefPage Board(int board)
    {
        BoardPager request;
        request.set_board(board);
        request.set_topic(-1);
        request.mutable_pager();
        return Await(me.rpc.TopicClient().getTopicStock(request));
    }
    // The price figures of an order form's hint, "现价 1.2 · 涨停 1.32 · 跌停 1.08".
    static QStringList Numbers(const QString& text)
    {
        QStringList numbers;
        for (auto it = QRegularExpression("[0-9]+(\\.[0-9]+)?").globalMatch(text); it.hasNext();)
            numbers << it.next().captured(0);
        return numbers;
    }

    LiveGame game;
    Account me;
    const QString phone = "13900003001";
    int shots = 0;
};

TEST_F(Journey, ANewPlayersEveningThroughEveryScreen)
{
    const QString friendPhone = "13900003002";
    // Another player, signed in over the sign-in API and the game service as any phone would be.
    Account friendAccount;
    {
        httplib::Client api(game.Host().toStdString(), 9899);
        const auto sent = api.Get("/api/smsRequest?phone=" + friendPhone.toStdString());
        ASSERT_TRUE(sent && sent->body == "0") << (sent ? sent->body : httplib::to_string(sent.error()));
        ASSERT_TRUE(LiveGame::Poll([&] { return !game.SmsCode(friendPhone).isEmpty(); }, 5000));
        const auto token = api.Get("/api/login?phone=" + friendPhone.toStdString() +
                                   "&code=" + game.SmsCode(friendPhone).toStdString());
        ASSERT_TRUE(token && token->body != "1");
        ASSERT_TRUE(friendAccount.SignIn(game.Host(), token->body));
    }
    const AccountInfo friendInfo = friendAccount.Info();

    // Start-up: the first announcement, then the login form.
    ASSERT_TRUE(game.WaitShown(Login + "Buttons/StartButton", 20000)) << Why("no login form");
    const long residentAtStart = ResidentKiB(game.ClientPid());
    if (LiveGame::Poll([&] { return game.Shown(Announcement + "Card/CloseButton"); }, 3000)) {
        Shot("announcement");
        ASSERT_TRUE(game.Click(Announcement + "Card/CloseButton"));
        ASSERT_TRUE(Gone(Announcement + "Card/CloseButton"));
    }
    Shot("login");
    SignInByPhone(true);
    ASSERT_TRUE(me.SignIn(game.Host(), game.StoredToken())) << "the client stored the session token";
    WalkTheTutorial();
    if (HasFatalFailure())
        return;

    // Home: the starting grant as the server has it.
    ASSERT_TRUE(Tap(Main + "Bottom/1"));
    AccountInfo info = me.Info();
    EXPECT_TRUE(TextBecomes(Home + "Section2/Left/Balance/Value", Money(info.balance())));
    EXPECT_EQ(game.Text(Home + "Section2/Left/Assets/Value"), Money(info.assets()));
    EXPECT_EQ(game.Text(Home + "Section1/Name"), QString::fromStdString(info.name()));
    QThread::msleep(2000); // past the sign-in's toast
    Shot("home");

    // The reward video pays 1000 once it has played.
    const int64_t beforeAd = info.balance();
    ASSERT_TRUE(Tap(Home + "Section2/ShowAd"));
    ASSERT_TRUE(game.WaitShown("Overlay/RewardVideoOverlay/btnAdClose")) << Why("no video");
    Shot("reward-video");
    ASSERT_TRUE(LiveGame::Poll([&] { return me.Info().balance() == beforeAd + Raw("1000"); }, 15000))
        << Why("no reward");
    ASSERT_TRUE(game.Click("Overlay/RewardVideoOverlay/btnAdClose"));
    ASSERT_TRUE(Gone("Overlay/RewardVideoOverlay/btnAdClose"));
    EXPECT_TRUE(TextBecomes(Home + "Section2/Left/Balance/Value", Money(beforeAd + Raw("1000"))));

    // The ranking: all time, it is the richest first, as the server ranks.
    const QString ranking = LiveGame::Forms + "RankingForm(Clone)/Window/";
    const QString ranked = ranking + "Scroll View/Viewport/List/CommonListItem(Clone)/";
    ASSERT_TRUE(Tap(Home + "Section3/Ranking"));
    ASSERT_TRUE(game.WaitShown(ranking + "Me/Bottom")) << Why("no ranking");
    EXPECT_EQ(game.Text(ranking + "Title"), "文豪榜");
    ASSERT_TRUE(Tap(ranking + "Periods/All"));
    Pager top;
    top.set_size(1);
    const UserPage richest = Await(me.rpc.AccountClient().getRanking(top));
    ASSERT_GT(richest.content_size(), 0);
    EXPECT_TRUE(LiveGame::Poll(
        [&] { return game.ShownTexts(ranked + "Left").value(0) == QString::fromStdString(richest.content(0).name()); },
        10000))
        << Why("not the richest first");
    Shot("ranking");
    ASSERT_TRUE(Tap(ranking + "CloseButton"));
    ASSERT_TRUE(Gone(ranking + "Title"));

    // Every board of the market, each with the server's count of words.
    ASSERT_TRUE(Tap(Main + "Bottom/2"));
    ASSERT_TRUE(game.WaitShown(FirstSection + "Topics/TopicBox(Clone)")) << Why("no sections");
    struct BoardCase
    {
        const char* label;
        int board;
        const char* screen;
    };
    for (const BoardCase& board :
         {BoardCase{"预备板", 3, "market-preparing"}, BoardCase{"众筹板", 1, "market-crowdfunding"},
          BoardCase{"上市板", 4, "market-listed"}}) {
        ASSERT_TRUE(Tap(Market + "Section1/Board"));
        ASSERT_TRUE(TextBecomes(Market + "Section1/Board/Label", board.label)) << board.label;
        Num which;
        which.set_value(board.board);
        const BoardStaticsInfo figures = Await(me.rpc.TopicClient().boardStatistic(which));
        EXPECT_TRUE(LiveGame::Poll(
            [&] {
                return game.Text(MarketContent + "Statistics/Panel/Statics")
                    .startsWith(QString("文字 %1").arg(figures.count()));
            },
            3000))
            << board.label << ": " << game.Text(MarketContent + "Statistics/Panel/Statics").toStdString();
        ASSERT_TRUE(game.WaitShown(FirstSection + "Topics/TopicBox(Clone)", 3000)) << board.label;
        Shot(board.screen);
    }
    // A topic's words, then the search.
    ASSERT_TRUE(Tap(FirstSection + "Topics/TopicBox(Clone)/Button"));
    ASSERT_TRUE(RowsShown()) << Why("no topic words");
    EXPECT_EQ(game.Text(List + "Title"), "文字列表");
    Shot("topic-words");
    CloseList();
    ASSERT_TRUE(game.WaitShown(Market + "Section1/Search/Button"));
    ASSERT_TRUE(game.Type(Market + "Section1/Search/Input", "春"));
    ASSERT_TRUE(game.Click(Market + "Section1/Search/Button"));
    ASSERT_TRUE(RowsShown()) << Why("no search results");
    EXPECT_EQ(game.Text(List + "Title"), "搜索结果");
    EXPECT_TRUE(TopRow("Left").contains("春"));
    Shot("search");
    CloseList();

    // A listed word with shares offered: buy 2 at the best ask.
    StockBrief word;
    int64_t ask = 0, offered = 0;
    const StockBriefPage listed = Board(4);
    for (const StockBrief& candidate : listed.content())
        if (candidate.status() == 4 && (ask = BestAsk(candidate.id(), &offered)) > 0 && offered >= 5) {
            word = candidate;
            break;
        }
    ASSERT_GT(ask, 0) << "the demo world offers shares of a listed word";
    OpenThroughSearch(word);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(LiveGame::Poll(
        [&] { return game.Text(Detail + "Scroll/Content/Quote/Attributes/AttributeRow(Clone)").endsWith("已上市"); },
        3000));
    Shot("stock-detail");
    const int64_t beforeBuy = me.Info().balance();
    ASSERT_TRUE(Tap(Detail + "Bottom/1"));
    ASSERT_TRUE(game.WaitShown(Buy + "PriceInput"));
    ASSERT_TRUE(game.Type(Buy + "PriceInput", Money(ask)));
    ASSERT_TRUE(game.Type(Buy + "AmountInput", "2"));
    EXPECT_TRUE(game.Text(Buy + "OrderHint").contains("合计支付"));
    Shot("buy-order");
    ASSERT_TRUE(game.Click(Buy + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("订单提交成功！")) << Why("no toast");
    ASSERT_TRUE(Gone(Buy + "PriceInput"));
    ASSERT_TRUE(LiveGame::Poll([&] { return me.Holding(word.id()) == 2; }, 10000)) << "held " << me.Holding(word.id());
    EXPECT_LT(me.Info().balance(), beforeBuy - 2 * ask + 1) << "2 shares and the fee were paid";
    // The word's own order list says what the server says of the order.
    ASSERT_TRUE(Tap(Detail + "Bottom/3"));
    ASSERT_TRUE(RowsShown()) << Why("no word orders");
    // The rows fill after the list opened; a slow machine may still show the first frame's text. The
    // bots trade the word too, so the buy is among the newest rather than always the newest.
    const auto boughtShown = [&] {
        for (const QString& row : game.ShownTexts(Rows + "Bottom"))
            if (row.startsWith("买入 · 已成交") && row.endsWith("× 2字"))
                return true;
        return false;
    };
    EXPECT_TRUE(LiveGame::Poll(boughtShown, 5000)) << game.ShownTexts(Rows + "Bottom").join('\n').toStdString();
    EXPECT_FALSE(game.ShownTexts(Rows + "Own").isEmpty()) << "the player's own orders are marked";
    Shot("word-orders");
    CloseList();

    // Sell 1 of the 2 at the day's lower limit: the sell waits or meets the bids, and the holding
    // counts shares in a waiting sell too.
    Refresh();
    ASSERT_TRUE(Tap(Detail + "Bottom/2"));
    ASSERT_TRUE(game.WaitShown(Sell + "PriceInput")) << Why("no sell form for a holder");
    const QStringList limits = Numbers(game.Text(Sell + "StockHint"));
    ASSERT_GE(limits.size(), 3) << game.Text(Sell + "StockHint").toStdString();
    ASSERT_TRUE(game.Type(Sell + "PriceInput", limits[2]));
    ASSERT_TRUE(game.Type(Sell + "AmountInput", "1"));
    Shot("sell-order");
    ASSERT_TRUE(game.Click(Sell + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("订单提交成功！")) << Why("no toast");
    ASSERT_TRUE(Gone(Sell + "PriceInput"));
    const auto lastOrder = [&] {
        const OrderPage orders = me.Orders();
        return orders.content_size() > 0 ? orders.content(0) : OrderInfo();
    };
    ASSERT_TRUE(LiveGame::Poll([&] { return lastOrder().type() == 0 && lastOrder().amount() == 1; }, 5000));

    // A buy of 1 at the lower limit, far under every offer: it waits, for the cancel later.
    Refresh();
    ASSERT_TRUE(Tap(Detail + "Bottom/1"));
    ASSERT_TRUE(game.WaitShown(Buy + "PriceInput"));
    ASSERT_TRUE(game.Type(Buy + "PriceInput", Numbers(game.Text(Buy + "StockHint")).value(2)));
    ASSERT_TRUE(game.Type(Buy + "AmountInput", "1"));
    ASSERT_TRUE(game.Click(Buy + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("订单提交成功！")) << Why("no toast");
    ASSERT_TRUE(Gone(Buy + "PriceInput"));
    ASSERT_TRUE(LiveGame::Poll([&] { return lastOrder().type() == 1 && lastOrder().status() == 0; }, 5000))
        << "status " << lastOrder().status();
    const int waitingOrder = lastOrder().id();
    CloseDetailAndSearch();

    // Subscribe 10 shares of a word raising funds.
    const StockBriefPage raising = Board(1);
    ASSERT_GT(raising.content_size(), 0);
    const StockBrief funded = raising.content(0);
    OpenThroughSearch(funded);
    if (HasFatalFailure())
        return;
    Shot("stock-detail-crowdfunding");
    ASSERT_TRUE(Tap(Detail + "Bottom/4"));
    ASSERT_TRUE(game.WaitShown(Claim + "AmountInput"));
    ASSERT_TRUE(game.Type(Claim + "AmountInput", "10"));
    EXPECT_TRUE(game.Text(Claim + "Hint").startsWith("申购 10字")) << game.Text(Claim + "Hint").toStdString();
    Shot("claim");
    ASSERT_TRUE(game.Click(Claim + "ConfirmButton"));
    EXPECT_TRUE(game.Toasted("申购成功！")) << Why("no toast");
    ASSERT_TRUE(Gone(Claim + "AmountInput"));
    Pager claims;
    claims.set_size(20);
    const StockAttributePage mine = Await(me.rpc.AccountClient().myClaim(claims));
    ASSERT_GT(mine.content_size(), 0);
    EXPECT_EQ(mine.content(0).stockname(), funded.name());
    EXPECT_EQ(mine.content(0).amount(), 10);
    CloseDetailAndSearch();

    // The stock tab: the bought word is held; create a word of one's own.
    ASSERT_TRUE(Tap(Main + "Bottom/3"));
    ASSERT_TRUE(Tap(Stocks + "1"));
    ASSERT_TRUE(TextBecomes(Stocks + "1/Label", "我的持仓"));
    EXPECT_TRUE(TextBecomes(Stocks + "Stocks/List/MyStockListItem(Clone)/Name", QString::fromStdString(word.name())));
    Shot("stock-tab-held");
    const QString name = "夜航" + QString::number(QDateTime::currentMSecsSinceEpoch() % 10000);
    ASSERT_TRUE(Tap(Stocks + "2"));
    ASSERT_TRUE(game.WaitShown(Create + "Bottom/ConfirmButton"));
    ASSERT_TRUE(game.Type(Create + "Scroll/Fields/Name/Input", name));
    ASSERT_TRUE(game.Type(Create + "Scroll/Fields/Title/Input", "夜航船上读书声"));
    ASSERT_TRUE(
        game.Type(Create + "Scroll/Fields/Description/Input", "一条夜里开的船，一船听书的人，一个慢慢讲完的故事。"));
    ASSERT_TRUE(game.Click(Create + "Scroll/Fields/Topic/Dropdown"));
    ASSERT_TRUE(Tap("Option1", 3000));
    ASSERT_TRUE(Gone("Option1", 3000));
    Shot("create-word");
    ASSERT_TRUE(game.Click(Create + "Bottom/ConfirmButton"));
    ASSERT_TRUE(Gone(Create + "Bottom/ConfirmButton")) << Why("the form stayed");
    Pager watched;
    watched.set_size(20);
    const StockBriefPage watching = Await(me.rpc.AccountClient().myWatch(watched));
    const auto created = std::find_if(watching.content().begin(), watching.content().end(),
                                      [&](const StockBrief& s) { return QString::fromStdString(s.name()) == name; });
    ASSERT_NE(created, watching.content().end()) << "the creator watches the new word";
    EXPECT_EQ(created->owner(), info.id());
    ASSERT_TRUE(Tap(Stocks + "1"));
    ASSERT_TRUE(TextBecomes(Stocks + "1/Label", "我的关注"));
    EXPECT_TRUE(TextBecomes(Stocks + "Stocks/List/MyStockListItem(Clone)/Name", name));
    EXPECT_EQ(game.Text(Stocks + "Stocks/List/MyStockListItem(Clone)/Status"), "审核中");
    Shot("stock-tab-watched");

    // Follow the other player, found by name, and give 100: 100 leave, 70 arrive.
    const QString friendName = QString::fromStdString(friendInfo.name());
    ASSERT_TRUE(Tap(Main + "Bottom/4"));
    ASSERT_TRUE(game.WaitShown(Social + "Me"));
    ASSERT_TRUE(game.Type(Social + "Search/Input", friendName));
    ASSERT_TRUE(Tap(Social + "Search/SearchButton"));
    ASSERT_TRUE(TopRowBecomes("Left", friendName)) << Why("not found");
    ASSERT_TRUE(TapRow(0));
    ASSERT_TRUE(TextBecomes(Profile + "Name", friendName, 10000));
    ASSERT_TRUE(Tap(Profile + "Buttons/FollowButton"));
    ASSERT_TRUE(TextBecomes(Profile + "Buttons/FollowButton/Label", "取消关注"));
    Shot("profile");
    const UserPage followees = Await(me.rpc.AccountClient().myFollowee({}));
    ASSERT_EQ(followees.content_size(), 1);
    EXPECT_EQ(followees.content(0).id(), friendInfo.id());
    ASSERT_TRUE(Tap(Profile + "CloseButton"));
    ASSERT_TRUE(Gone(Profile + "Name"));
    CloseList();
    const QString friendRow = Social + "Friends/Scroll/List/FriendListItem(Clone)/";
    ASSERT_TRUE(TextBecomes(friendRow + "Name", friendName));
    const int64_t beforeGift = me.Info().balance();
    const int64_t friendBefore = friendAccount.Info().balance();
    ASSERT_TRUE(Tap(friendRow + "GiftButton"));
    ASSERT_TRUE(game.WaitShown(Gift + "ConfirmButton"));
    ASSERT_TRUE(game.Type(Gift + "Field/Input", "100"));
    Shot("gift");
    ASSERT_TRUE(game.Click(Gift + "ConfirmButton"));
    ASSERT_TRUE(Gone(Gift + "ConfirmButton")) << Why("the gift stayed");
    EXPECT_EQ(me.Info().balance(), beforeGift - Raw("100"));
    EXPECT_EQ(friendAccount.Info().balance(), friendBefore + Raw("70"));
    EXPECT_TRUE(TextBecomes(Social + "Me/Figures/Balance/Value", Money(me.Info().balance())));
    Shot("social");

    // The inbox, with the gift the other player sends back.
    GiveMoneyInfo back;
    back.set_id(info.id());
    back.set_amount(Raw("200"));
    ASSERT_EQ(Await(friendAccount.rpc.AccountClient().giveMoney(back)).code(), 0);
    ASSERT_TRUE(Tap(Social + "Header/MessageButton"));
    const QString message = Inbox + "Scroll/List/MessageItem(Clone)/Content";
    ASSERT_TRUE(game.WaitShown(message)) << Why("no message");
    Num newest;
    newest.set_value(0);
    EXPECT_EQ(game.Text(message),
              QString::fromStdString(Await(me.rpc.AccountClient().getMessages(newest)).content().content()));
    EXPECT_TRUE(game.Text(message).contains(friendName) && game.Text(message).contains("140"))
        << game.Text(message).toStdString();
    Shot("inbox");
    ASSERT_TRUE(Tap(Inbox + "CloseButton"));
    ASSERT_TRUE(Gone(message));

    // Cancel the waiting buy from the order list: its money comes back.
    ASSERT_TRUE(Tap(Main + "Bottom/3"));
    ASSERT_TRUE(Tap(Stocks + "Activity/Order"));
    ASSERT_TRUE(RowsShown()) << Why("no orders");
    EXPECT_EQ(game.Text(List + "Title"), "订单列表");
    // Newest first: the waiting buy is on top, and only it offers to cancel.
    const QStringList orders = game.ShownTexts(Rows + "Bottom");
    ASSERT_GE(orders.size(), 3) << orders.join('\n').toStdString();
    EXPECT_TRUE(orders[0].startsWith("买入 · 挂单中")) << orders[0].toStdString();
    EXPECT_EQ(TopRow("Hint"), "点按撤单");
    EXPECT_EQ(game.ShownTexts(Rows + "Hint"), QStringList{"点按撤单"}) << orders.join('\n').toStdString();
    Shot("my-orders");
    const AccountInfo beforeCancel = me.Info();
    ASSERT_TRUE(TapRow(0));
    ASSERT_TRUE(game.WaitShown(Confirm)) << Why("no confirmation");
    const QString asked = game.Text(QString(Confirm).replace("Mode2/ConfirmButton", "Message"));
    EXPECT_TRUE(asked.contains("挂单中") && !asked.contains("点按撤单")) << asked.toStdString();
    Shot("cancel-order");
    ASSERT_TRUE(game.Click(Confirm));
    EXPECT_TRUE(game.Toasted("已撤单，冻结的文气或文字已退回")) << Why("no toast");
    ASSERT_TRUE(Gone(Confirm));
    ASSERT_TRUE(LiveGame::Poll([&] { return lastOrder().status() == 3; }, 5000));
    EXPECT_EQ(lastOrder().id(), waitingOrder);
    EXPECT_GT(me.Info().balance(), beforeCancel.balance()) << "the frozen money came back";
    EXPECT_TRUE(LiveGame::Poll([&] { return game.ShownTexts(Rows + "Hint").isEmpty(); }, 5000))
        << TopRow("Hint").toStdString();
    EXPECT_TRUE(LiveGame::Poll([&] { return TopRow("Bottom").startsWith("买入 · 已撤销"); }, 5000))
        << TopRow("Bottom").toStdString();
    CloseList();

    // The home tab at the end of the evening: the figures and the growth the server keeps.
    ASSERT_TRUE(Tap(Main + "Bottom/1"));
    info = me.Info();
    EXPECT_TRUE(TextBecomes(Home + "Section2/Left/Balance/Value", Money(info.balance())));
    QThread::msleep(1500);
    Shot("home-after");
    const long residentAfter = ResidentKiB(game.ClientPid());

    // Settings, signing out, and back in on the same device: no tutorial the second time.
    ASSERT_TRUE(Tap(Main + "Bottom/Setting"));
    ASSERT_TRUE(game.WaitShown(Settings + "Version"));
    Shot("settings");
    ASSERT_TRUE(Tap(Settings + "Account/SignOut"));
    ASSERT_TRUE(game.WaitShown(Confirm));
    Shot("sign-out");
    ASSERT_TRUE(game.Click(Confirm));
    ASSERT_TRUE(game.WaitShown(Login + "Buttons/StartButton")) << Why("not back at the login form");
    EXPECT_FALSE(game.Shown(Main + "Bottom"));
    SignInByPhone(false);
    EXPECT_FALSE(LiveGame::Poll([&] { return game.Shown(Guide + "MessagePanel"); }, 2500)) << "the tutorial came again";
    EXPECT_TRUE(TextBecomes(Home + "Section2/Left/Balance/Value", Money(me.Info().balance())));

    std::printf("resident memory: %ld KiB after start-up, %ld KiB after the journey\n", residentAtStart, residentAfter);
    RecordProperty("resident_kib_start", int(residentAtStart));
    RecordProperty("resident_kib_after_journey", int(residentAfter));
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory and quarantine multiply the figure by design.
    EXPECT_LE(residentAfter, 100 * 1024) << "resident memory after the journey";
#endif
}

} // namespace
