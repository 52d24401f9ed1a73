/*
 * Pins down how the generated protobuf messages behave on the wire. Most tests serialize a
 * message, parse it back through RoundTrip and look at what survived: defaults, lists, nested
 * messages and large numbers. Others read the descriptors, because the field numbers are what both
 * ends must agree on, and a changed number would still compile.
 */
#include <gtest/gtest.h>

#include "main.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>

namespace svc = com::brindlecove::grpc::service;
using google::protobuf::util::MessageDifferencer;

namespace {

// Uses EXPECT and not ASSERT, since ASSERT returns without a value and so needs a void function.
// After a failed parse the test goes on with whatever was read.
template <class T> T RoundTrip(const T& message)
{
    T parsed;
    EXPECT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
    return parsed;
}

} // namespace

TEST(Protocol, StockInfoWithoutOwnerReadsBackDefaults)
{
    svc::StockInfo stock;
    stock.set_id(42);
    stock.set_name("字");
    stock.set_topicid(3);
    stock.set_price(1500);

    const svc::StockInfo parsed = RoundTrip(stock);
    // The owner was never set, so the reader gets 0 and an empty name and cannot tell them from
    // values that were sent as such.
    EXPECT_EQ(parsed.ownerid(), 0);
    EXPECT_TRUE(parsed.ownername().empty());
    EXPECT_EQ(parsed.name(), "字");
    EXPECT_EQ(parsed.price(), 1500);
    EXPECT_TRUE(MessageDifferencer::Equals(parsed, stock));
}

TEST(Protocol, DefaultsAreNotSent)
{
    // An all-default message is zero bytes, and zero bytes parse as any message: this is what
    // lets an empty Pager be a valid request and an absent sub-message read as defaults.
    EXPECT_TRUE(svc::Pager().SerializeAsString().empty());
    EXPECT_TRUE(svc::BoardPager().SerializeAsString().empty());

    svc::StockDetail detail;
    ASSERT_TRUE(detail.ParseFromString(""));
    // has_stock tells that the sub-message is absent, while stock() can still be read and yields
    // defaults, so reading it needs no check first.
    EXPECT_FALSE(detail.has_stock());
    EXPECT_EQ(detail.stock().ownerid(), 0);
    EXPECT_EQ(detail.pricelist_size(), 0);

    svc::BoardPager board;
    board.set_board(4);
    board.set_topic(-1);
    const svc::BoardPager parsed = RoundTrip(board);
    // A negative topic must survive, because the market tab asks for a whole board with topic -1.
    EXPECT_EQ(parsed.topic(), -1);
    EXPECT_EQ(parsed.pager().size(), 0);
}

TEST(Protocol, ListsRoundTripEmptyAndFilled)
{
    svc::AccountInfo account;
    account.set_balance(2000000);
    // Only the balance is set, so both lists have to come back empty.
    EXPECT_EQ(RoundTrip(account).highestholding_size(), 0);
    EXPECT_EQ(RoundTrip(account).holdingpreference_size(), 0);

    account.add_holdingpreference(5);
    // Zero is a default, yet as a list entry it is sent and counted. Dropping it would shorten the
    // list and shift the entries after it.
    account.add_holdingpreference(0);
    auto* holding = account.add_highestholding();
    holding->set_stockname("山");
    holding->set_amount(12);
    const svc::AccountInfo parsed = RoundTrip(account);
    ASSERT_EQ(parsed.holdingpreference_size(), 2);
    EXPECT_EQ(parsed.holdingpreference(1), 0);
    ASSERT_EQ(parsed.highestholding_size(), 1);
    EXPECT_EQ(parsed.highestholding(0).stockname(), "山");

    svc::StockDetail detail;
    auto* price = detail.add_pricelist();
    price->set_price(1000);
    // Too large for 32 bits, so a narrower time field would change the value.
    price->set_time(1700000000000);
    detail.add_pendingbuying()->set_amount(3);
    const svc::StockDetail detailBack = RoundTrip(detail);
    EXPECT_EQ(detailBack.pricelist(0).time(), 1700000000000);
    EXPECT_EQ(detailBack.pendingbuying_size(), 1);
    EXPECT_EQ(detailBack.pendingselling_size(), 0);
}

TEST(Protocol, MessagePageHoldsOneMessage)
{
    const auto* content = svc::MessagePage::descriptor()->FindFieldByName("content");
    ASSERT_NE(content, nullptr);
    // The field is a single message despite the name of its holder, so both mutable_content calls
    // below fill the same one.
    EXPECT_FALSE(content->is_repeated());
    EXPECT_EQ(content->message_type(), svc::MessageInfo::descriptor());

    svc::MessagePage page;
    page.mutable_content()->set_content("你好");
    page.mutable_content()->set_time(5);
    const svc::MessagePage parsed = RoundTrip(page);
    EXPECT_EQ(parsed.content().content(), "你好");
    EXPECT_EQ(parsed.content().time(), 5);
}

TEST(Protocol, FieldNumbersMatchTheWire)
{
    struct Case
    {
        const google::protobuf::Descriptor* message;
        const char* field;
        int number; // 0: the field must not exist
    };
    // Only the number identifies a field in the bytes sent. Renumbering one would make the other
    // end skip it or read it as another field, with no error from the compiler.
    const Case cases[] = {
        {svc::StockInfo::descriptor(), "ownerId", 6},    {svc::StockInfo::descriptor(), "followerName", 7},
        {svc::StockInfo::descriptor(), "ownerName", 19}, {svc::StockInfo::descriptor(), "shareholders", 21},
        {svc::MessageInfo::descriptor(), "content", 3},  {svc::MessageInfo::descriptor(), "time", 4},
        {svc::OrderInfo::descriptor(), "stockName", 4},  {svc::OrderInfo::descriptor(), "amount", 6},
        {svc::OrderInfo::descriptor(), "status", 9},     {svc::CreateOrderForm::descriptor(), "type", 2},
        {svc::BoardPager::descriptor(), "topic", 3},     {svc::AccountInfo::descriptor(), "canWatchAd", 11},
        {svc::Pager::descriptor(), "keyword", 5},        {svc::Token::descriptor(), "token", 2},
    };
    for (const Case& c : cases) {
        const auto* field = c.message->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr) << c.message->name() << "." << c.field;
        EXPECT_EQ(field->number(), c.number) << c.message->name() << "." << c.field;
    }
    // The numbering gaps stay unused.
    EXPECT_EQ(svc::MessageInfo::descriptor()->FindFieldByNumber(2), nullptr);
    EXPECT_EQ(svc::OrderInfo::descriptor()->FindFieldByNumber(5), nullptr);

    // ownerId is declared after topicId, yet goes on the wire as field 6.
    const auto* stock = svc::StockInfo::descriptor();
    // index() is the place in the declaration and number() the tag on the wire, so the order in
    // the source may change while the number may not.
    EXPECT_GT(stock->FindFieldByName("ownerId")->index(), stock->FindFieldByName("topicId")->index());
    svc::StockInfo owner;
    owner.set_ownerid(7);
    // The tag byte is the number shifted left by three plus the wire type: 6 * 8 + 0 = 48, or
    // 0x30, followed by the value 7. The length is given so that the bytes are taken as they are.
    EXPECT_EQ(owner.SerializeAsString(), std::string("\x30\x07", 2));
}

TEST(Protocol, MoneyTravelsAsInt64Thousandths)
{
    svc::CreateOrderForm order;
    order.set_stockid(1);
    order.set_type(1);
    // In thousandths this is 9,000,000,000.123. Neither it nor the amount, 2 to the power of 40,
    // fits in 32 bits, and a double-free path through int64 keeps the last digit exact.
    order.set_price(int64_t{9'000'000'000'123});
    order.set_amount(int64_t{1} << 40);
    const svc::CreateOrderForm parsed = RoundTrip(order);
    EXPECT_EQ(parsed.price(), int64_t{9'000'000'000'123});
    EXPECT_EQ(parsed.amount(), int64_t{1} << 40);
}
