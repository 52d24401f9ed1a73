#include "support/ScreenFixture.h"

#include "trading/BuyOrderForm.h"
#include "trading/ClaimForm.h"
#include "trading/OrderTicket.h"
#include "trading/SellOrderForm.h"
#include "ui/CommonButton.h"

namespace {

using namespace com::brindlecove::grpc::service;

// The price is in thousandths and both limits lie a tenth away by integer division: 1200 gives
// 1320 and 1080, which the form shows as 1.32 and 1.08. Below 10 the division yields 0 and both
// limits equal the price. The two claim figures are fixed, and the claim form's hint repeats them.
StockDetail Word(int id, int64_t price)
{
    StockDetail detail;
    detail.mutable_stock()->set_id(id);
    detail.mutable_stock()->set_name("春眠");
    detail.mutable_stock()->set_price(price);
    detail.set_uplimit(price + price / 10);
    detail.set_downlimit(price - price / 10);
    detail.set_restclaim(50000);
    detail.set_canclaim(1000);
    return detail;
}

// Code 0 makes a form report success and close; the other codes used here, 102 and 105, each bring
// up their own toast and leave the form open.
Code Result(int code)
{
    Code reply;
    reply.set_code(code);
    return reply;
}

TEST(OrderVerification, RefusalsComeInTheOrderOfTheChecks)
{
    struct Case
    {
        const char* price;
        const char* amount;
        // A text key, not the wording a player reads; the form tests below check the wording.
        const char* refusal;
    } cases[] = {
        {"", "1", "Common.Order.PleaseInput"},
        {"1", "", "Common.Order.PleaseInput"},
        {"1.2345", "1", "Common.Order.InvalidPrice"},
        {"0", "1", "Common.Order.InvalidPrice"},
        {"-", "1", "Common.Order.InvalidPrice"},
        {"100000.001", "1", "Common.Order.InvalidPrice"},
        {"1", "0", "Common.Order.InvalidAmount"},
        {"1", "2.5", "Common.Order.InvalidAmount"},
        {"1", "10000001", "Common.Order.InvalidAmount"},
        {"1", "abc", "Common.Order.InvalidAmount"},
        // A bad price is reported before a bad amount.
        {"0", "0", "Common.Order.InvalidPrice"},
    };
    for (const Case& c : cases)
        for (const bool buy : {true, false}) {
            // The leading :: picks the form class. The protobuf namespace opened above has a
            // message of the same name, so the bare name would be ambiguous.
            const auto v = ::CreateOrderForm::Verify(c.price, c.amount, buy);
            EXPECT_FALSE(v.valid) << c.price << " x " << c.amount;
            EXPECT_EQ(v.refusalKey, QString(c.refusal)) << c.price << " x " << c.amount;
        }
}

// The fee is a thousandth of the total, rounded to three decimals with halves going to the even
// digit. A buyer pays total plus fee and a seller gets total less fee: 2.5 x 100 is 250, the fee
// 0.25, so 250.25 against 249.75.
TEST(OrderVerification, FiguresFollowTheGamesRoundingAndTheSellerReceivesTotalLessFee)
{
    struct Case
    {
        const char* price;
        const char* amount;
        double total, fee, buySum, sellSum;
        int64_t rawPrice, rawAmount;
    } cases[] = {
        {"2.5", "100", 250, 0.25, 250.25, 249.75, 2500, 100},
        {"100000", "1", 100000, 100, 100100, 99900, 100000000, 1},
        // A fee of half a thousandth goes to the even neighbour, 0; one and a half to 2.
        {"0.001", "500", 0.5, 0, 0.5, 0.5, 1, 500},
        {"0.001", "1500", 1.5, 0.002, 1.502, 1.498, 1, 1500},
        {"1.5", "10000000", 15000000, 15000, 15015000, 14985000, 1500, 10000000},
    };
    for (const Case& c : cases)
        for (const bool buy : {true, false}) {
            const auto v = ::CreateOrderForm::Verify(c.price, c.amount, buy);
            const std::string what = std::string(c.price) + " x " + c.amount + (buy ? " buy" : " sell");
            // Ends the test on a rejected input, so the figures below are read from accepted
            // orders.
            ASSERT_TRUE(v.valid) << what;
            // Decimals such as 1.502 have no exact double, hence the tolerances. Near 15 million
            // neighbouring doubles lie about 1.9e-9 apart, so in the last row 1e-9 asks for the
            // exact value.
            EXPECT_NEAR(v.total, c.total, 1e-9) << what;
            EXPECT_NEAR(v.fee, c.fee, 1e-12) << what;
            EXPECT_NEAR(v.sum, buy ? c.buySum : c.sellSum, 1e-9) << what;
            EXPECT_EQ(v.price, c.rawPrice) << what;
            EXPECT_EQ(v.amount, c.rawAmount) << what;
        }
}

void AddLevel(google::protobuf::RepeatedPtrField<PendingPrice>* side, int64_t price, int64_t amount)
{
    PendingPrice* level = side->Add();
    level->set_price(price);
    level->set_amount(amount);
}

// A word at 1.2 whose day runs from 1.08 to 1.32, with `asks` and `bids` best first.
StockDetail Booked(std::vector<std::pair<int64_t, int64_t>> asks, std::vector<std::pair<int64_t, int64_t>> bids)
{
    StockDetail detail = Word(12, 1200);
    for (auto [price, amount] : asks)
        AddLevel(detail.mutable_pendingselling(), price, amount);
    for (auto [price, amount] : bids)
        AddLevel(detail.mutable_pendingbuying(), price, amount);
    return detail;
}

TEST(OrderTicketTest, ThePriceStartsWhereTheOrderWouldMeetTheBookAndStepsInsideTheDay)
{
    struct Case
    {
        const char* what;
        StockDetail detail;
        int64_t buy, sell;
    } cases[] = {
        {"an empty book: the last price", Booked({}, {}), 1200, 1200},
        {"the best of each side", Booked({{1210, 5}, {1250, 9}}, {{1190, 3}, {1100, 8}}), 1210, 1190},
        {"whatever order the levels come in", Booked({{1250, 9}, {1210, 5}}, {{1100, 8}, {1190, 3}}), 1210, 1190},
        {"one side empty: the last price for it", Booked({{1300, 1}}, {}), 1300, 1200},
        // A book left from before the limits moved is not where an order may go.
        {"outside the day: the nearest limit", Booked({{1400, 1}}, {{1000, 1}}), 1320, 1080},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrderTicket::DefaultPrice(c.detail, true), c.buy) << c.what;
        EXPECT_EQ(OrderTicket::DefaultPrice(c.detail, false), c.sell) << c.what;
    }

    const StockDetail word = Word(12, 1200);
    struct Step
    {
        int64_t from;
        int direction;
        int64_t to;
    } steps[] = {{1200, 1, 1201},
                 {1200, -1, 1199},
                 {1320, 1, 1320},
                 {1080, -1, 1080},
                 // A typed price beyond a limit steps back inside it.
                 {5000, -1, 1320},
                 {1, 1, 1080}};
    for (const Step& s : steps)
        EXPECT_EQ(OrderTicket::Stepped(word, s.from, s.direction), s.to) << s.from << " " << s.direction;
    StockDetail free = Word(12, 1);
    free.set_uplimit(0);
    free.set_downlimit(0);
    EXPECT_EQ(OrderTicket::Stepped(free, 1, -1), 1) << "never at 0 or below";
    EXPECT_EQ(OrderTicket::PriceText(1200), "1.200");
    EXPECT_EQ(OrderTicket::PriceText(5), "0.005");
    EXPECT_EQ(OrderTicket::PriceText(123456789), "123456.789");
    for (auto [ms, text] : {std::pair<int64_t, const char*>{18'190'000, "5小时3分"},
                            {372'999, "6分12秒"},
                            {60'000, "1分0秒"},
                            {9'500, "9秒"},
                            {-5, "0秒"}})
        EXPECT_EQ(OrderTicket::TimeLeft(ms), text) << ms;
}

TEST(OrderTicketTest, TheMostABalanceBuysPaysTheFeeTooAndPartsNeverFallToNothing)
{
    struct Case
    {
        int64_t balance, price, most;
    } cases[] = {
        {2000000, 250, 7992},  // 7992 × 0.25 = 1998 + fee 1.998 = 1999.998; one more is 2000.248
        {1000000, 1000, 999},  // 999 + 0.999; a thousand would cost 1001
        {1001000, 1000, 1000}, // exactly a thousand with its fee
        {1000999, 1000, 999},  // a thousandth short
        {499, 1, 499},         // under half a thousandth of fee per order: none paid
        {1, 2, 0},
        {0, 250, 0},
        {-5, 250, 0},
        {2000000, 0, 0},
        {int64_t(1) << 60, 1, OrderTicket::MaxAmount}, // never more than one order may ask for
    };
    for (const Case& c : cases) {
        const int64_t most = OrderTicket::MaxBuy(c.balance, c.price);
        EXPECT_EQ(most, c.most) << c.balance << " at " << c.price;
        if (most > 0 && most < OrderTicket::MaxAmount) {
            EXPECT_LE(OrderTicket::Cost(c.price, most), c.balance);
            EXPECT_GT(OrderTicket::Cost(c.price, most + 1), c.balance);
        }
    }
    EXPECT_EQ(OrderTicket::Fee(500), 0);
    EXPECT_EQ(OrderTicket::Fee(1500), 2);
    EXPECT_EQ(OrderTicket::Fee(2500), 2);
    EXPECT_EQ(OrderTicket::Fee(2501), 3);

    struct Part
    {
        int64_t most;
        int numerator, denominator;
        int64_t amount;
    } parts[] = {{100, 1, 4, 25}, {100, 1, 2, 50}, {100, 1, 1, 100},         {7, 1, 4, 1}, {7, 1, 2, 3}, {3, 1, 4, 1},
                 {1, 1, 2, 1},    {0, 1, 1, 0},    {10000000, 1, 4, 2500000}};
    for (const Part& p : parts)
        EXPECT_EQ(OrderTicket::Part(p.most, p.numerator, p.denominator), p.amount)
            << p.numerator << "/" << p.denominator << " of " << p.most;
}

TEST(OrderTicketTest, AnOrderTheServerWouldRefuseIsNamedBeforeItIsSent)
{
    using R = OrderTicket::Refusal;
    const StockDetail word = Word(12, 1200); // 1.08 to 1.32
    struct Case
    {
        bool buy;
        int64_t price, amount;
        std::optional<int64_t> most;
        R refusal;
    } cases[] = {
        {true, 1320, 10, 100, R::None},
        {true, 1321, 10, 100, R::AboveUpLimit},
        {false, 1080, 10, 100, R::None},
        {false, 1079, 10, 100, R::BelowDownLimit},
        {true, 1200, 100, 100, R::None},
        {true, 1200, 101, 100, R::BeyondBalance},
        {false, 1200, 101, 100, R::BeyondHolding},
        {true, 1200, 5, 0, R::BeyondBalance},
        // The price is judged first; what the player has is not known without an answer.
        {true, 2000, 101, 100, R::AboveUpLimit},
        {true, 1200, 1000000, std::nullopt, R::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderTicket::Check(word, c.buy, c.price, c.amount, c.most), c.refusal)
            << (c.buy ? "buy " : "sell ") << c.amount << " at " << c.price;
}

// Both order forms use the same node paths under Card, so the helpers take the form's name to tell
// them apart.
class OrderFormTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
    }
    QString Hint(const char* form) const { return TextOf(FormNode(form, "Card/OrderHint")); }
    QQuickItem* At(const char* form, const char* path) const { return FormNode(form, path); }
};

TEST_F(OrderFormTest, OpeningShowsTheWordAndWaitsForBothInputs)
{
    ASSERT_TRUE(Open<BuyOrderForm>(Word(12, 1200)));
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/StockName")), "春眠");
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/StockHint")), "现价 1.2 · 涨停 1.32 · 跌停 1.08");
    EXPECT_EQ(Hint("BuyOrderForm"), "请完成输入");
    Click(At("BuyOrderForm", "Card/ConfirmButton"));
    EXPECT_EQ(server.CallCount("createOrder"), 0u) << "nothing typed, nothing sent";

    // Each keystroke checks again: a price alone still waits, a fourth decimal is refused.
    Type(At("BuyOrderForm", "Card/PriceInput"), "1.2345");
    // Missing input outranks a bad price: 1.2345 has one decimal too many, but that is not said
    // until an amount is there.
    EXPECT_EQ(Hint("BuyOrderForm"), "请完成输入");
    Type(At("BuyOrderForm", "Card/AmountInput"), "100");
    EXPECT_EQ(Hint("BuyOrderForm"), "价格须在0.001至100000之间，最多三位小数");
    Click(At("BuyOrderForm", "Card/ConfirmButton"));
    EXPECT_EQ(server.CallCount("createOrder"), 0u);
}

// One round per side on the same typed figures, so type and sum are what differ.
TEST_F(OrderFormTest, BuyAndSellSendTheSameOrderWithTheirOwnTypeAndSum)
{
    struct Case
    {
        const char* form;
        bool buy;
        QString hint;
    } cases[] = {{"BuyOrderForm", true, "成交额 250 · 手续费 0.25\n合计支付 250.25 文气"},
                 {"SellOrderForm", false, "成交额 250 · 手续费 0.25\n预计到账 249.75 文气"}};
    for (const Case& c : cases) {
        // Without this the second round would also count the first round's order and find two
        // requests.
        server.ClearRequests();
        ::CreateOrderForm* form = c.buy ? static_cast<::CreateOrderForm*>(Open<BuyOrderForm>(Word(12, 2400)))
                                        : static_cast<::CreateOrderForm*>(Open<SellOrderForm>(Word(12, 2400)));
        ASSERT_TRUE(form) << c.form;
        Type(At(c.form, "Card/PriceInput"), "2.5");
        Type(At(c.form, "Card/AmountInput"), "100");
        EXPECT_EQ(Hint(c.form), c.hint);
        server.SetReply("createOrder", Result(0));
        Click(At(c.form, "Card/ConfirmButton"));
        // The second tap lands while the form fades out: nothing more is sent.
        Click(At(c.form, "Card/ConfirmButton"));
        auto requests = server.Requests<com::brindlecove::grpc::service::CreateOrderForm>("createOrder");
        ASSERT_EQ(requests.size(), 1u) << c.form;
        EXPECT_EQ(requests[0].stockid(), 12);
        // Type 1 is a buy and 0 a sale.
        EXPECT_EQ(requests[0].type(), c.buy ? 1 : 0);
        EXPECT_EQ(requests[0].price(), 2500);
        EXPECT_EQ(requests[0].amount(), 100);
        EXPECT_TRUE(Toasts().contains("订单提交成功！"));
        EXPECT_TRUE(form->IsClosing());
        // Lets the closing form finish its fade before the next round opens another.
        Step(0.4f, 3);
    }
}

TEST_F(OrderFormTest, ARefusedOrderShowsTheCodeAndKeepsTheInputs)
{
    ::CreateOrderForm* form = Open<BuyOrderForm>(Word(12, 1200));
    ASSERT_TRUE(form);
    Type(At("BuyOrderForm", "Card/PriceInput"), "2");
    Type(At("BuyOrderForm", "Card/AmountInput"), "3");
    server.SetReply("createOrder", Result(102));
    Click(At("BuyOrderForm", "Card/ConfirmButton"));
    EXPECT_EQ(Toasts(), QStringList{"价格高于涨停价"});
    EXPECT_FALSE(form->IsClosing());
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/PriceInput")), "2");
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/AmountInput")), "3");

    // Reopening for another word starts over, at that word's price.
    form->Close(true);
    QCoreApplication::processEvents();
    form = Open<BuyOrderForm>(Word(13, 1500));
    ASSERT_TRUE(form);
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/PriceInput")), "1.500");
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/AmountInput")), "");
    EXPECT_FALSE(form->IsValid());
}

// The ticket of a word at 1.2 (1.08 to 1.32) with two asks and a bid, for a player with 2000 文气.
class OrderTicketFormTest : public OrderFormTest
{
  protected:
    void SetUp() override
    {
        OrderFormTest::SetUp();
        AccountInfo account;
        account.set_balance(2000000);
        server.SetReply("getInfo", account);
    }
    void TearDown() override
    {
        gameData.marketExtension = false;
        gameData.accountInfo.reset();
        OrderFormTest::TearDown();
    }
    static StockDetail Ticket()
    {
        StockDetail detail = Booked({{1210, 5}, {1250, 9}}, {{1190, 3}});
        detail.set_myamount(100);
        return detail;
    }
    QString Text(const char* form, const char* path) const { return TextOf(At(form, path)); }
    bool Available(const char* form) const { return At(form, "Card/ConfirmButton")->property("available").toBool(); }
    bool Warned(const char* form) const { return At(form, "Card/Warning")->isVisible(); }
    // The rows of one side of the levels, top to bottom.
    QList<QQuickItem*> Levels(const char* form, const char* side) const
    {
        QList<QQuickItem*> rows;
        for (QQuickItem* child : At(form, (QString("Card/Levels/") + side).toUtf8().constData())->childItems())
            if (child->objectName() == "TicketLevel(Clone)")
                rows << child;
        return rows;
    }
};

TEST_F(OrderTicketFormTest, TheBuyTicketStartsAtTheAskStepsTakesPartsOfTheBalanceAndWarnsBeforeSending)
{
    ::CreateOrderForm* form = Open<BuyOrderForm>(Ticket());
    ASSERT_TRUE(form);
    const char* buy = "BuyOrderForm";
    EXPECT_EQ(Text(buy, "Card/PriceInput"), "1.210") << "the lowest ask";
    EXPECT_EQ(Text(buy, "Card/AmountInput"), "");
    EXPECT_EQ(Text(buy, "Card/MostLine"), "可买 1651 字") << "2000 over 1.21 and its fee";
    EXPECT_EQ(Hint(buy), "请完成输入");
    EXPECT_FALSE(form->IsValid());
    EXPECT_TRUE(Text(buy, "Card/Validity").startsWith("当日有效"));

    // Five levels a side, asks from the fifth down to the best, the missing ones blank.
    const QList<QQuickItem*> asks = Levels(buy, "Sell");
    const QList<QQuickItem*> bids = Levels(buy, "Buy");
    ASSERT_EQ(asks.size(), 5);
    ASSERT_EQ(bids.size(), 5);
    EXPECT_EQ(asks[0]->property("level").toString(), "卖5");
    EXPECT_EQ(asks[0]->property("price").toString(), "--");
    EXPECT_EQ(asks[3]->property("price").toString(), "1.250");
    EXPECT_EQ(asks[4]->property("level").toString(), "卖1");
    EXPECT_EQ(asks[4]->property("price").toString(), "1.210");
    EXPECT_EQ(bids[0]->property("price").toString(), "1.190");
    EXPECT_EQ(bids[1]->property("price").toString(), "--");
    EXPECT_EQ(Text(buy, "Card/Levels/Last"), "1.200");

    Click(At(buy, "Card/PriceUp"));
    EXPECT_EQ(Text(buy, "Card/PriceInput"), "1.211");
    Click(At(buy, "Card/PriceDown"));
    Click(At(buy, "Card/PriceDown"));
    EXPECT_EQ(Text(buy, "Card/PriceInput"), "1.209");
    Frame(); // the levels laid out where a finger finds them
    Click(engine::NodePath::Find(bids[0], "Button"));
    EXPECT_EQ(Text(buy, "Card/PriceInput"), "1.190") << "a level's price is a tap away";
    Click(engine::NodePath::Find(bids[1], "Button"));
    EXPECT_EQ(Text(buy, "Card/PriceInput"), "1.190") << "a blank level has no price to give";

    // At 1.19 the balance buys 1678 (1996.82 and 2.00 of fee).
    EXPECT_EQ(Text(buy, "Card/MostLine"), "可买 1678 字");
    Click(At(buy, "Card/All"));
    EXPECT_EQ(Text(buy, "Card/AmountInput"), "1678");
    EXPECT_TRUE(form->IsValid());
    EXPECT_TRUE(Available(buy));
    EXPECT_FALSE(Warned(buy));
    Click(At(buy, "Card/Half"));
    EXPECT_EQ(Text(buy, "Card/AmountInput"), "839");
    Click(At(buy, "Card/Quarter"));
    EXPECT_EQ(Text(buy, "Card/AmountInput"), "419");

    struct Case
    {
        const char* price;
        const char* amount;
        const char* warning; // nullptr: none
    } cases[] = {
        {"1.19", "1679", "文气不足：这个价格最多可买 1678 字"},
        {"1.321", "10", "高于今日涨停 1.32，这笔订单会被拒绝"},
        {"1.079", "10", "低于今日跌停 1.08，这笔订单会被拒绝"},
        {"1.32", "", nullptr},
        {"1.33", "", "高于今日涨停 1.32，这笔订单会被拒绝"}, // said while the amount is still to come
        {"1.32", "1500", nullptr},
    };
    for (const Case& c : cases) {
        Type(At(buy, "Card/PriceInput"), c.price);
        Type(At(buy, "Card/AmountInput"), c.amount);
        EXPECT_EQ(Warned(buy), c.warning != nullptr) << c.price << " x " << c.amount;
        if (c.warning) {
            EXPECT_EQ(Text(buy, "Card/Warning"), c.warning) << c.price << " x " << c.amount;
        }
        EXPECT_EQ(Available(buy), !c.warning && form->IsValid()) << c.price << " x " << c.amount;
    }

    // A warned order still goes to the server, which decides; its refusal is shown as ever.
    Type(At(buy, "Card/PriceInput"), "1.19");
    Type(At(buy, "Card/AmountInput"), "1679");
    server.SetReply("createOrder", Result(4));
    Click(At(buy, "Card/ConfirmButton"));
    ASSERT_EQ(server.CallCount("createOrder"), 1u);
    EXPECT_FALSE(form->IsClosing());
}

TEST_F(OrderTicketFormTest, TheSellTicketStartsAtTheBidAndOffersOnlyTheFreeShares)
{
    const char* sell = "SellOrderForm";
    // Without the extension the holding is all the ticket knows.
    ::CreateOrderForm* form = Open<SellOrderForm>(Ticket());
    ASSERT_TRUE(form);
    EXPECT_EQ(Text(sell, "Card/PriceInput"), "1.190") << "the highest bid";
    EXPECT_EQ(Text(sell, "Card/MostLine"), "可卖 100 字");
    EXPECT_TRUE(Text(sell, "Card/Validity").contains("冻结的文字退回"));
    form->Close(true);
    QCoreApplication::processEvents();

    // With it, the shares already offered are not offered twice.
    gameData.marketExtension = true;
    zishi::ext::v1::Positions positions;
    zishi::ext::v1::Position* other = positions.add_positions();
    other->set_stock_id(99);
    other->set_free_amount(500);
    zishi::ext::v1::Position* held = positions.add_positions();
    held->set_stock_id(12);
    held->set_amount(100);
    held->set_free_amount(40);
    server.SetReply("positions", positions);
    zishi::ext::v1::DayClock clock;
    clock.set_start_ms(1'000'000);
    clock.set_length_ms(600'000);
    clock.set_now_ms(1'000'000 + 600'000 - 372'900); // the device's own clock does not matter
    server.SetReply("dayClock", clock);
    form = Open<SellOrderForm>(Ticket());
    ASSERT_TRUE(form);
    EXPECT_EQ(Text(sell, "Card/MostLine"), "可卖 40 字");
    EXPECT_TRUE(Text(sell, "Card/Validity").startsWith("当日有效：本游戏日还剩 6分1"))
        << Text(sell, "Card/Validity").toStdString();
    Click(At(sell, "Card/All"));
    EXPECT_EQ(Text(sell, "Card/AmountInput"), "40");
    EXPECT_FALSE(Warned(sell));
    Type(At(sell, "Card/AmountInput"), "41");
    EXPECT_EQ(Text(sell, "Card/Warning"), "可卖的文字不足：最多可卖 40 字（已挂单的不算）");
    EXPECT_FALSE(Available(sell));
    form->Close(true);
    QCoreApplication::processEvents();

    // A failed answer falls back to the holding rather than to nothing.
    server.SetStatus("positions", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    form = Open<SellOrderForm>(Ticket());
    ASSERT_TRUE(form);
    EXPECT_EQ(Text(sell, "Card/MostLine"), "可卖 100 字");
}

TEST_F(OrderTicketFormTest, WithoutAnAnswerTheBuyTicketUsesTheStoredBalanceOrSaysNothing)
{
    server.SetStatus("getInfo", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    ASSERT_TRUE(Open<BuyOrderForm>(Ticket()));
    EXPECT_EQ(Text("BuyOrderForm", "Card/MostLine"), "") << "nothing known, nothing claimed";
    Type(At("BuyOrderForm", "Card/AmountInput"), "100000");
    EXPECT_FALSE(Warned("BuyOrderForm"));
    Shown<BuyOrderForm>()->Close(true);
    QCoreApplication::processEvents();

    auto account = std::make_shared<AccountInfo>();
    account->set_balance(121000); // 121 文气: a hundred at 1.21, but for the fee
    gameData.accountInfo = account;
    ASSERT_TRUE(Open<BuyOrderForm>(Ticket()));
    EXPECT_EQ(Text("BuyOrderForm", "Card/MostLine"), "可买 99 字");
}

class ClaimFormTest : public OrderFormTest
{
  protected:
    // Hides the inherited Hint, because this form keeps its text under Card/Hint instead of
    // Card/OrderHint.
    QString Hint() const { return TextOf(FormNode("ClaimForm", "Card/Hint")); }
};

TEST_F(ClaimFormTest, TheHintShowsWhatRemainsThenTheCost)
{
    ClaimForm* form = Open<ClaimForm>(Word(5, 100));
    ASSERT_TRUE(form);
    EXPECT_EQ(TextOf(FormNode("ClaimForm", "Card/StockName")), "春眠");
    EXPECT_EQ(TextOf(FormNode("ClaimForm", "Card/PriceRow/Price")), "0.1");
    EXPECT_EQ(Hint(), "请完成输入\n剩余申购量：50000\n你可以申购：1000");

    // The cost is amount times price with no fee, so 30 at 0.1 costs 3. The last row is valid
    // although it exceeds both the 50000 left and the 1000 allowed: the form checks the range 1 to
    // 10000000 and no more.
    struct Case
    {
        const char* amount;
        QString hint;
        bool valid;
    } cases[] = {
        {"30", "申购 30字 × 单价 0.1\n合计支付 3 文气", true},
        {"0", "数量须为1至10000000的整数", false},
        {"2.5", "数量须为1至10000000的整数", false},
        {"10000001", "数量须为1至10000000的整数", false},
        {"-", "数量须为1至10000000的整数", false},
        {"10000000", "申购 10000000字 × 单价 0.1\n合计支付 1000000 文气", true},
    };
    for (const Case& c : cases) {
        Type(FormNode("ClaimForm", "Card/AmountInput"), c.amount);
        EXPECT_EQ(Hint(), c.hint) << c.amount;
        EXPECT_EQ(form->IsValid(), c.valid) << c.amount;
        if (!c.valid) {
            Click(FormNode("ClaimForm", "Card/ConfirmButton"));
            EXPECT_EQ(server.CallCount("claimStock"), 0u) << c.amount;
        }
    }
    // An emptied field returns to the opening prompt rather than the message for a bad number.
    Type(FormNode("ClaimForm", "Card/AmountInput"), "");
    EXPECT_EQ(Hint(), "请完成输入\n剩余申购量：50000\n你可以申购：1000");
}

TEST_F(ClaimFormTest, AnAmountOverTheLimitIsSentAndTheRefusalShown)
{
    ClaimForm* form = Open<ClaimForm>(Word(5, 100));
    ASSERT_TRUE(form);
    Click(FormNode("ClaimForm", "Card/ConfirmButton"));
    EXPECT_EQ(server.CallCount("claimStock"), 0u) << "nothing typed, nothing sent";

    // Twice the 1000 this player may claim, but within the form's own range, so it goes out and
    // the server refuses it.
    Type(FormNode("ClaimForm", "Card/AmountInput"), "2000");
    server.QueueReply("claimStock", Result(105));
    Click(FormNode("ClaimForm", "Card/ConfirmButton"));
    EXPECT_EQ(Toasts(), QStringList{"超过申购上限"});
    EXPECT_FALSE(form->IsClosing());

    Type(FormNode("ClaimForm", "Card/AmountInput"), "800");
    server.QueueReply("claimStock", Result(0));
    Click(FormNode("ClaimForm", "Card/ConfirmButton"));
    Click(FormNode("ClaimForm", "Card/ConfirmButton"));
    // The list covers both attempts in order: index 0 is the refused 2000, index 1 the accepted
    // 800.
    auto requests = server.Requests<CreateClaimForm>("claimStock");
    ASSERT_EQ(requests.size(), 2u) << "one refused, one taken, the double tap dropped";
    EXPECT_EQ(requests[1].stockid(), 5);
    // The player types no price here; it is the stock's own, in thousandths.
    EXPECT_EQ(requests[1].price(), 100);
    EXPECT_EQ(requests[1].amount(), 800);
    EXPECT_EQ(requests[0].amount(), 2000);
    EXPECT_TRUE(Toasts().contains("申购成功！"));
    EXPECT_TRUE(form->IsClosing());
}

} // namespace
