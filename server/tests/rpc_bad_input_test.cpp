/*
 * Sends boundary numbers and odd strings through the real RPC stubs as one signed-in player, then
 * compares the game's state with a snapshot taken beforehand. The setup creates one listed word,
 * one still raising and one order, so the requests meet existing records as well as missing ones.
 * The sweeps cover reads, searches, orders, claims, gifts and word forms in turn. At the end the
 * money totals, the player's balance and the audit are checked, once live and partly again after a
 * restart.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/RpcWorld.h"

// Requests at and beyond every bound: each gets a result code or a status, nothing crashes, and no
// balance, holding or word changes.
TEST(BadInput, ExtremeAndOddRequestsChangeNothing)
{
    RpcWorld w("127.0.0.143");
    std::vector<int32_t> holders;
    for (int i = 0; i < 10; ++i)
        holders.push_back(w.Player(i));
    int32_t word = w.ListedWord(w.Player(20), "坚固", holders);
    int32_t raising = w.NewWord(w.Player(21), "募集");
    auto c = w.SignedIn("13900000077");
    int32_t me = w.game->SignIn("13900000077");
    ASSERT_EQ(w.Order(holders[0], word, 0, 105, 10), 0);

    // Taken after the setup order has been placed, so whatever that order moved is in both
    // snapshots and cancels out of the comparison.
    auto before = w.game->MoneyTotals();
    size_t words = w.game->Stocks().size();

    // The string with a NUL inside needs its explicit length of 3, or it would end at the "a". Two
    // of the entries are not valid UTF-8: \xff\xfe\xfd, and \xed\xa0\x80, which encodes a lone
    // surrogate.
    const std::vector<std::string> strings = {
        "",
        " ",
        "'; DROP TABLE accounts; --",
        "\" OR 1=1 --",
        "%",
        "_",
        "../../../../etc/passwd",
        "..\\..\\boot.ini",
        std::string("a\0b", 3),
        "\xff\xfe\xfd",
        "\xed\xa0\x80",
        std::string(20'000, 'A'),
        "词友",
        "$(rm -rf /)",
        "`id`",
        "\u202Eevil",
        "%s%s%n",
    };
    // Mixes the limits of the type with ids that exist, the player's own among them, so both
    // lookups that miss and lookups that hit are exercised.
    const std::vector<int32_t> ints = {INT32_MIN, -1, 0, 1, word, raising, me, INT32_MAX};
    const std::vector<int64_t> longs = {
        INT64_MIN, -1, 0, 1, 99, 100, 105, 110, 111, 10'000'000, 10'000'001, INT64_MAX / 1000, INT64_MAX};

    // Folds a failed call into -1, so a caller that expects "not 0" accepts a refusal by the game
    // and a refusal by the transport alike.
    auto code = [&](auto call) {
        grpc::ClientContext ctx;
        pb::Code reply;
        grpc::Status s = call(&ctx, &reply);
        return s.ok() ? reply.code() : -1;
    };

    // Most results here are deliberately not checked, since some of these ids are real and may be
    // answered normally. Each call needs a ClientContext of its own because a context serves a
    // single call.
    for (int32_t id : ints) {
        pb::Num n;
        n.set_value(id);
        for (auto method : {&pb::Account::Stub::follow, &pb::Account::Stub::unFollow})
            code([&](grpc::ClientContext* ctx, pb::Code* r) { return (c.account.get()->*method)(ctx, n, r); });
        grpc::ClientContext a, b, d, e, f;
        pb::StockDetail detail;
        c.stock->getStock(&a, n, &detail);
        pb::UserDetailInfo user;
        c.account->getUser(&b, n, &user);
        pb::MessagePage msg;
        c.account->getMessages(&d, n, &msg);
        pb::BoardStaticsInfo stats;
        c.topic->boardStatistic(&e, n, &stats);
        pb::BoardPager bp;
        bp.set_board(id);
        bp.set_topic(id);
        bp.mutable_pager()->set_page(id);
        bp.mutable_pager()->set_size(id);
        pb::StockBriefPage page;
        c.topic->getTopicStock(&f, bp, &page);
        // Holds even for a requested size of INT32_MAX; a failed call leaves the page empty and
        // passes too.
        EXPECT_LE(page.content_size(), 99);
    }

    for (const auto& s : strings)
        for (int32_t size : {INT32_MIN, 0, INT32_MAX}) {
            pb::Pager p;
            p.set_keyword(s);
            p.set_size(size);
            p.set_page(size);
            grpc::ClientContext a, b;
            pb::UserPage users;
            c.account->searchUser(&a, p, &users);
            pb::StockBriefPage found;
            c.stock->searchStock(&b, p, &found);
        }

    // The skip condition multiplies only after both factors are known to be in range, at most 110
    // x 10,000,000, so INT64_MAX never reaches the product. 105 x 111 is affordable and skipped,
    // while 105 x 10,000,000 is sent and must be refused.
    for (int64_t price : longs)
        for (int64_t amount : longs) {
            // Priced at or beyond the limits with an amount that is refused or cannot be paid for.
            if (price >= 90 && price <= 110 && amount >= 1 && amount <= 10'000'000 && price * amount <= 2'000'000)
                continue;
            for (int32_t type : {INT32_MIN, 0, 1, 2}) {
                pb::CreateOrderForm o;
                o.set_stockid(word);
                o.set_type(type);
                o.set_price(price);
                o.set_amount(amount);
                EXPECT_NE(code([&](grpc::ClientContext* ctx, pb::Code* r) { return c.order->createOrder(ctx, o, r); }),
                          0)
                    << price << " x " << amount << " type " << type;
            }
            // Claims that could go through are not sent at all, because the call sits inside the
            // check. That is why pendingClaims can be expected unchanged at the end.
            pb::CreateClaimForm cl;
            cl.set_stockid(raising);
            cl.set_price(price);
            cl.set_amount(amount);
            // At or above the claim price (the most the player pays) a claim within the limit goes through.
            if (!(price >= 100 && amount >= 1 && amount <= 5000)) {
                EXPECT_NE(code([&](grpc::ClientContext* ctx, pb::Code* r) { return c.stock->claimStock(ctx, cl, r); }),
                          0)
                    << price << " x " << amount;
            }
        }

    // The amounts are either 111 and below or 10,000,000 and above, against a balance of
    // 2,000,000. Each must be refused whoever the recipient is, the sender included.
    for (int64_t amount : longs)
        for (int32_t to : ints) {
            pb::GiveMoneyInfo g;
            g.set_id(to);
            g.set_amount(amount);
            EXPECT_NE(code([&](grpc::ClientContext* ctx, pb::Code* r) { return c.account->giveMoney(ctx, g, r); }), 0)
                << amount << " to " << to;
        }

    for (const auto& s : strings) {
        pb::SetStockForm f;
        // The id matters to the edit below: it points at a word another player owns, whose name is
        // checked again after the sweep.
        f.set_id(word);
        f.set_name(s);
        f.set_topicid(101);
        f.set_title(s);
        f.set_description(s);
        int32_t created = code([&](grpc::ClientContext* ctx, pb::Code* r) { return c.stock->createStock(ctx, f, r); });
        if (created == 0) {
            // Only a name that is short, printable and new gets through, and it is kept as typed.
            EXPECT_EQ(s, "%") << "unexpected word created";
            EXPECT_TRUE(w.game->SearchStock(s, {}).items.empty()) << "still under review";
        }
        EXPECT_NE(code([&](grpc::ClientContext* ctx, pb::Code* r) { return c.stock->editStock(ctx, f, r); }), 0)
            << "not the owner";
    }

    auto after = w.game->MoneyTotals();
    EXPECT_EQ(after.balances, before.balances);
    EXPECT_EQ(after.lockedInOrders, before.lockedInOrders);
    EXPECT_EQ(after.pendingClaims, before.pendingClaims);
    EXPECT_EQ(w.game->Balance(me), 2'000'000);
    // Leaves room for the single word named "%" that the loop above may have created.
    EXPECT_LE(w.game->Stocks().size(), words + 1);
    EXPECT_EQ(w.Detail(me, word).name, "坚固");
    EXPECT_EQ(w.game->Audit(), "");

    // The tables are intact: a restart loads everything back.
    w.rpc.reset();
    w.Open();
    EXPECT_EQ(w.game->Audit(), "");
    EXPECT_EQ(w.game->Balance(me), 2'000'000);
}
