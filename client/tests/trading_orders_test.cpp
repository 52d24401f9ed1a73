/*
 * Checks buying, selling and claiming at two levels. Verify is called directly with typed text,
 * then whole forms are opened on a stock detail, typed into and tapped, and their hints, toasts
 * and the requests recorded by the fake server are compared. Prices are typed as decimals but
 * travel as whole thousandths, so 2.5 is sent as 2500. A reply that matters is put in place before
 * the tap that asks for it.
 */
#include "support/ScreenFixture.h"

#include "trading/BuyOrderForm.h"
#include "trading/ClaimForm.h"
#include "trading/SellOrderForm.h"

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

// The price of 2 lies above the upper limit of 1.32, yet the form sends it: its own check covers
// format and range, and the daily limits are left to the server, which answers 102.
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

    // Reopening for another word starts over.
    form->Close(true);
    // Lets pending events from the close run before the same form is opened again.
    QCoreApplication::processEvents();
    form = Open<BuyOrderForm>(Word(13, 1200));
    ASSERT_TRUE(form);
    EXPECT_EQ(TextOf(At("BuyOrderForm", "Card/PriceInput")), "");
    EXPECT_FALSE(form->IsValid());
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
