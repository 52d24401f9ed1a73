/*
 * Pins the rules of the game through its public calls: money and fees, word creation and review,
 * claims, trading, gifts, rewards, social links, lists and boards, and last the lock and the
 * one-game-per-database rule. Most tests build a GameWorld, whose clock they move by hand, and
 * compare result codes, balances and statuses with figures worked out beforehand. Advance and
 * NextDay are what let due changes happen; boards and ranking are refreshed by a tick, not by the
 * command that changed a word. Many tests end with Audit, where an empty string means that the
 * books balance.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <shared_mutex>
#include <thread>

#include "game/Money.h"
#include "ResultCode.h"
#include "support/GameWorld.h"

namespace {
// Signs in `count` players with consecutive numbers. The same number gives the same account again,
// so tests that need fresh players must pick numbers not used before.
std::vector<int32_t> Players(GameWorld& w, int from, int count)
{
    std::vector<int32_t> ids;
    for (int i = from; i < from + count; ++i)
        ids.push_back(w.Player(i));
    return ids;
}
} // namespace

TEST(Money, FeeIsTheTotalInThousandthsRoundedHalfToEven)
{
    struct Case
    {
        // Half a thousandth goes to the even neighbour: 2500 is 2.5 and gives 2, while 3500 is 3.5
        // and gives 4. FeeIncrement takes the total charged so far and the amount added. For fills
        // of 500 and then 1000 it gives 0 and 2, which is the fee of 1500; rounding each fill
        // alone would give 0 and 1.
        int64_t total, fee;
    } cases[] = {{0, 0}, {499, 0}, {500, 0}, {501, 1}, {1499, 1}, {1500, 2}, {2500, 2}, {3500, 4}, {250'000, 250}};
    for (auto c : cases)
        EXPECT_EQ(Money::Fee(c.total), c.fee) << c.total;
    // Charged fill by fill, the parts add up to the fee of the whole.
    EXPECT_EQ(Money::FeeIncrement(0, 500) + Money::FeeIncrement(500, 1000), Money::Fee(1500));
}

TEST(Accounts, FirstSignInGrantsTheStartingMoneyOnce)
{
    GameWorld w;
    int32_t a = w.game->SignIn("13800001111");
    int32_t b = w.game->SignIn("13800002222");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // A known phone number returns its existing id and grants nothing, so the total granted stays
    // at twice 2,000,000.
    EXPECT_EQ(w.game->SignIn("13800001111"), a);
    auto info = w.Info(a);
    EXPECT_EQ(info.name, "词友1");
    EXPECT_EQ(info.balance, 2'000'000);
    EXPECT_EQ(info.assets, 2'000'000);
    EXPECT_TRUE(info.canWatchAd);
    EXPECT_EQ(w.game->MoneyTotals().granted, 4'000'000);
    EXPECT_EQ(w.game->Audit(), "");
}

// Five holdings, one waiting claim and two resting orders are set up so that each part of the
// assets shows in the sum. The shares cost 105,000 and are worth 109,000 after 乙 rises to 110, so
// the assets end at 2,004,000: the starting money plus 400 shares times the gain of 10.
TEST(Accounts, AssetsCountWhatIsHeldAndEveryHoldingAtItsPrice)
{
    ServerConfig cfg = GameWorld::Defaults();
    cfg.collectTarget = 1000; // two players fund a word
    GameWorld w(cfg);
    int32_t me = w.Player(1), other = w.Player(2), buyer = w.Player(3);
    struct Holding
    {
        const char* name;
        int32_t topic;
        int64_t mine;
    } holdings[] = {{"甲", 101, 100}, {"乙", 102, 400}, {"丙", 201, 300}, {"丁", 202, 50}, {"戊", 101, 200}};
    std::vector<int32_t> words;
    int owner = 10;
    for (const auto& h : holdings) {
        words.push_back(w.NewWord(w.Player(owner++), h.name, h.topic));
        ASSERT_EQ(w.Claim(me, words.back(), h.mine), 0);
        // The second claim fills the word up to the target of 1000, which moves it to preparing. A
        // word left short would not be listed by the Advance below.
        ASSERT_EQ(w.Claim(other, words.back(), 1000 - h.mine), 0);
    }
    w.Advance(cfg.preparingPeriod);
    int32_t raising = w.NewWord(w.Player(owner), "己", 101);
    ASSERT_EQ(w.Claim(me, raising, 20), 0);             // 2,000 held by a waiting claim
    ASSERT_EQ(w.Order(other, words[1], 0, 110, 10), 0); // 乙 trades up to 110
    ASSERT_EQ(w.Order(buyer, words[1], 1, 110, 10), 0);
    ASSERT_EQ(w.Order(me, words[0], 1, 100, 10), 0);  // 1,000 and its fee held by a resting buy
    ASSERT_EQ(w.Order(me, words[2], 0, 110, 100), 0); // shares in a resting sell still count

    auto info = w.Info(me);
    EXPECT_EQ(info.balance, 2'000'000 - 1050 * 100 - 2000 - 1001);
    EXPECT_EQ(info.pendingBalance, 2000 + 1001);
    EXPECT_EQ(info.assets, info.balance + 2000 + 1001 + 100 * 100 + 400 * 110 + 300 * 100 + 50 * 100 + 200 * 100);
    std::vector<std::string> largest;
    for (const auto& l : info.largestHoldings)
        largest.push_back(l.stockName + " " + std::to_string(l.amount) + " " + std::to_string(l.value));
    EXPECT_EQ(largest, (std::vector<std::string>{"乙 400 44000", "丙 300 30000", "戊 200 20000"}));
    // Topics are ranked by the value held in them: 102 has 44,000, 101 has 10,000 + 20,000 from
    // two words, and 201 has 30,000. Topic 202 with 5,000 falls outside the three that are listed.
    EXPECT_EQ(info.preferredTopics, (std::vector<int32_t>{102, 101, 201})) << "101 ties 201 and comes first";
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(Words, CreationChecksEachFieldWithItsOwnCode)
{
    GameWorld w;
    struct Case
    {
        const char* what;
        std::string name;
        int32_t topic;
        std::string title;
        int32_t code;
    } cases[] = {
        {"empty name", "", 101, "t", ResultCode::Param},
        {"nine characters", "一二三四五六七八九", 101, "t", ResultCode::Param},
        {"a space", "风 华", 101, "t", ResultCode::CharacterNotAllow},
        {"an ideographic space", "风\u3000华", 101, "t", ResultCode::CharacterNotAllow},
        {"a control character", "风\x01华", 101, "t", ResultCode::CharacterNotAllow},
        {"a zero-width space", "风\u200B华", 101, "t", ResultCode::CharacterNotAllow},
        {"broken UTF-8", "\xE9\xA3", 101, "t", ResultCode::CharacterNotAllow},
        {"a section, not a topic", "风华", 1, "t", ResultCode::Param},
        {"an unknown topic", "风华", 9999, "t", ResultCode::Param},
        {"a title too long", "风华", 101, std::string(33, 'x'), ResultCode::Param},
        {"a control character in the title", "风华", 101, "a\x1b[2Jb", ResultCode::CharacterNotAllow},
    };
    int32_t p = w.Player(1);
    for (const auto& c : cases) {
        // Each case breaks one field and leaves the others valid, so the code can come from that
        // field alone.
        EXPECT_EQ(w.game->CreateStock(p, Forms::Word{0, c.name, c.topic, c.title, ""}), c.code) << c.what;
    }
    EXPECT_TRUE(w.game->Stocks().empty());

    Forms::Word ok;
    // Eight characters are the most allowed. They are counted as characters and not as bytes: this
    // name takes 24 bytes in UTF-8.
    ok.name = "一二三四五六七八";
    ok.topicId = 101;
    EXPECT_EQ(w.game->CreateStock(p, ok), 0);
    ok.name = "另一个";
    EXPECT_EQ(w.game->CreateStock(p, ok), ResultCode::NoTimes) << "one word a day";
    ok.name = "一二三四五六七八";
    // A second player asks here, because the first has used up the day's word and would get
    // NoTimes instead.
    EXPECT_EQ(w.game->CreateStock(w.Player(2), ok), ResultCode::NameExists);
    w.NextDay();
    ok.name = "另一个";
    EXPECT_EQ(w.game->CreateStock(p, ok), 0) << "a new day allows a new word";
}

// Statuses as these tests show them: 0 waits for review, 1 raises funds, 2 failed to raise them, 3
// prepares, 4 is listed, 5 is listed with an additional issue open, 6 was rejected. Both words
// here are created at the same moment, so one Advance decides both.
TEST(Words, ReviewListsOrRejectsAfterTheDelay)
{
    GameWorld w;
    Forms::Word f;
    f.topicId = 101;
    f.name = "好词";
    ASSERT_EQ(w.game->CreateStock(w.Player(1), f), 0);
    f.name = "含禁词的";
    ASSERT_EQ(w.game->CreateStock(w.Player(2), f), 0);
    EXPECT_EQ(w.Status(1), 0);
    EXPECT_EQ(w.Claim(w.Player(3), 1, 10, 100), ResultCode::StockNotClaimable) << "not before review";
    w.Advance(w.Config().reviewDelay);
    EXPECT_EQ(w.Status(1), 1);
    EXPECT_EQ(w.Status(2), 6);
    ASSERT_EQ(w.game->GetTopicStock(1, -1, {}).items.size(), 1u) << "a rejected word is on no board";
    auto msg = w.game->GetMessages(w.Player(2), 0);
    ASSERT_TRUE(msg.message);
    EXPECT_NE(msg.message->content.find("未通过审核"), std::string::npos);

    // A rejected word frees its name, a listed one keeps it, and a restart remembers which is which.
    for (int open = 0; open < 2; ++open) {
        f.name = "好词";
        // Each round uses a new player, so the day's allowance of one word cannot be what refuses
        // the name. The second round runs on the reopened game.
        EXPECT_EQ(w.game->CreateStock(w.Player(10 + open), f), ResultCode::NameExists);
        EXPECT_TRUE(w.game->SearchStock("禁词", {}).items.empty()) << "a rejected word is not found";
        w.Open();
    }
    f.name = "含禁词的";
    EXPECT_EQ(w.game->CreateStock(w.Player(3), f), 0) << "the rejected word's name is free again";
}

TEST(Words, OnlyTheOwnerEdits)
{
    GameWorld w;
    int32_t owner = w.Player(1);
    int32_t id = w.NewWord(owner, "词条");
    // The form carries a new name as well. The edit still succeeds and drops the name without an
    // error, while topic, title and description are taken over.
    Forms::Word f{id, "改名", 202, "新标题", "新描述"};
    EXPECT_EQ(w.game->EditStock(w.Player(2), f), ResultCode::Param);
    f.id = 999;
    EXPECT_EQ(w.game->EditStock(owner, f), ResultCode::TargetNotFound);
    f.id = id;
    EXPECT_EQ(w.game->EditStock(owner, f), 0);
    auto d = w.Detail(owner, id);
    EXPECT_EQ(d.name, "词条") << "the name never changes";
    EXPECT_EQ(d.topicId, 202);
    EXPECT_EQ(d.title, "新标题");
    EXPECT_EQ(d.description, "新描述");
}

// Walks through the limits in one crowd-funding round: 5000 shares a player and 50,000 for the
// word. The claims build on each other, so a changed amount shifts the figures of the checks after
// it.
TEST(Claims, RefusalsNameTheReason)
{
    GameWorld w;
    int32_t id = w.NewWord(w.Player(0), "申购");
    auto ps = Players(w, 1, 10);
    EXPECT_EQ(w.Claim(ps[0], id, 10, 99), ResultCode::Param) << "below the claim price";
    EXPECT_EQ(w.Claim(ps[0], id, 0), ResultCode::Param);
    EXPECT_EQ(w.Claim(ps[0], id, -5), ResultCode::Param);
    EXPECT_EQ(w.Claim(ps[0], 777, 10, 100), ResultCode::TargetNotFound);
    EXPECT_EQ(w.Claim(ps[0], id, 2900), 0);
    EXPECT_EQ(w.Claim(ps[0], id, 100, 150), 0) << "a higher price is the most the player pays";
    // 2900 + 100 shares are claimed, which leaves 2000 of the player's 5000. Both claims are
    // charged at 100, the second too although it offered 150, so 300,000 is held.
    EXPECT_EQ(w.Detail(ps[0], id).canClaim, 2000);
    EXPECT_EQ(w.Claim(ps[0], id, 2001), ResultCode::StockClaimLimit);
    EXPECT_EQ(w.Info(ps[0]).pendingBalance, 300'000) << "and the claim price is what is charged";
    EXPECT_EQ(w.Info(ps[0]).assets, 2'000'000) << "money held by a claim still counts";

    // A player who gave most of the money away cannot pay for 5000 shares.
    EXPECT_EQ(w.game->GiveMoney(ps[1], ps[2], 1'600'000), 0);
    // After the gift 400,000 is left, and 5000 shares at 100 would need 500,000.
    EXPECT_EQ(w.Claim(ps[1], id, 5000), ResultCode::MoneyNotEnough);

    for (int i = 2; i < 10; ++i)
        ASSERT_EQ(w.Claim(ps[i], id, 5000), 0);
    // 3000 + 8 * 5000 = 43000 subscribed; 7000 left before the target.
    EXPECT_EQ(w.Detail(ps[0], id).restClaim, 7000);
    EXPECT_EQ(w.Claim(ps[0], id, 2000), 0);
    int32_t late = w.Player(20);
    // 5000 shares are left for the word after the last claim. 5001 is also more than a player may
    // claim, so this expects the word's remainder to be checked before the player's limit.
    EXPECT_EQ(w.Claim(late, id, 5001), ResultCode::StockClaimNotEnough);
    EXPECT_EQ(w.game->Audit(), "");
}

// Follows a word from funding to listing. Ten claims of 5000 reach the target, and the word
// changes status with the last claim, without waiting for a tick. The preparing phase then counts
// its own limit from zero, so the first player can go beyond 5000.
TEST(Claims, AWordRaisesFundsPreparesAndListsWithTheSharesDelivered)
{
    GameWorld w;
    int32_t owner = w.Player(0);
    int32_t id = w.NewWord(owner, "上市");
    auto ps = Players(w, 1, 10);
    for (int32_t p : ps)
        ASSERT_EQ(w.Claim(p, id, 5000), 0);
    EXPECT_EQ(w.Status(id), 3) << "50,000 subscribed moves it to preparing";
    auto d = w.Detail(ps[0], id);
    EXPECT_EQ(d.restClaim, 50'000);
    EXPECT_EQ(d.canClaim, 5000) << "the preparing phase has its own per-player limit";
    ASSERT_EQ(w.Claim(ps[0], id, 1000), 0);
    EXPECT_EQ(w.Claim(ps[0], id, 1, 100), 0);

    // The clock has not moved since the last funding claim, so the period runs from this moment.
    // The word must still be preparing one millisecond before the end and be listed at the end
    // itself.
    w.Advance(w.Config().preparingPeriod - std::chrono::milliseconds(1));
    EXPECT_EQ(w.Status(id), 3);
    w.Advance(std::chrono::milliseconds(1));
    d = w.Detail(ps[0], id);
    EXPECT_EQ(d.status, 4);
    EXPECT_EQ(d.myShares, 6001);
    // The shares in circulation are those subscribed: 50,000 + 1000 + 1. At 100 each they cost
    // 5,100,100, the sum removed from the economy below. The owner gets none for creating the
    // word, so there are ten shareholders.
    EXPECT_EQ(d.circulating, 51'001);
    EXPECT_EQ(d.price, 100);
    EXPECT_EQ(d.shareholders, 10);
    EXPECT_EQ(d.prices.size(), 1u);
    auto info = w.Info(ps[0]);
    EXPECT_EQ(info.balance, 2'000'000 - 600'100);
    EXPECT_EQ(info.pendingBalance, 0);
    ASSERT_EQ(info.largestHoldings.size(), 1u);
    EXPECT_EQ(info.largestHoldings[0].amount, 6001);
    EXPECT_EQ(w.game->MoneyTotals().removed, 5'100'100) << "subscription money leaves the economy";
    auto claims = w.game->MyClaim(ps[0], {});
    ASSERT_EQ(claims.items.size(), 3u);
    EXPECT_EQ(claims.items[0].state, 1) << "delivered";
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(Claims, AFailedCrowdFundingRefundsEveryClaim)
{
    GameWorld w;
    int32_t id = w.NewWord(w.Player(0), "流产");
    int32_t p = w.Player(1);
    ASSERT_EQ(w.Claim(p, id, 4000), 0);
    EXPECT_EQ(w.game->Balance(p), 1'600'000);
    // The claim of 4000 shares holds 400,000 and stays far below the target. When the last funding
    // day ends, the word fails and the money returns in full.
    w.Advance(std::chrono::hours(24) * w.Config().collectDays);
    EXPECT_EQ(w.Status(id), 2);
    EXPECT_EQ(w.game->Balance(p), 2'000'000);
    auto claims = w.game->MyClaim(p, {});
    ASSERT_EQ(claims.items.size(), 1u);
    EXPECT_EQ(claims.items[0].state, 2) << "refunded";
    EXPECT_EQ(w.game->Audit(), "");
}

// The ticker takes only the words that fell due: every word must still change at its own moment
// and not a millisecond before, whatever else is due, and a restart must find the moments again.
TEST(Phases, EachWordChangesAtItsMomentAcrossTicksAndRestarts)
{
    GameWorld w;
    const int64_t t0 = w.now;
    const int64_t minute = 60'000, hour = 60 * minute, day = 24 * hour;
    const int64_t collect = w.Config().collectDays * day;
    auto funders = Players(w, 20, 10);
    int32_t late = w.Player(30);
    std::map<int32_t, int32_t> expect; // word -> status after the step
    // Moves the clock to a point counted from the start, ticks once and checks every word in
    // `expect`, so a word that changes too early is caught as well as one that stays behind. Set
    // the new statuses before the call that should bring them about.
    auto stepTo = [&](int64_t at, const char* when) {
        w.now = t0 + at;
        w.game->Tick();
        for (auto [id, status] : expect)
            EXPECT_EQ(w.Status(id), status) << when << ": word " << id;
    };
    auto create = [&](int player, const char* name) {
        EXPECT_EQ(w.game->CreateStock(w.Player(player), Forms::Word{0, name, 101, "", ""}), 0);
        int32_t id = w.game->Stocks().back().id;
        expect[id] = 0;
        return id;
    };
    // Ten players with 5000 shares each reach the target of 50,000, so the word is preparing as
    // soon as the last claim is in. The listing is due one preparing period after this call, not
    // after the review.
    auto fund = [&](int32_t id) {
        for (int32_t f : funders)
            EXPECT_EQ(w.Claim(f, id, 5000), 0);
        expect[id] = 3;
    };

    int32_t listsEarly = create(1, "甲"), rejected = create(2, "含禁词");
    stepTo(10'000, "ten seconds in");
    int32_t listsAfterRestart = create(3, "乙"), fails = create(4, "丙");
    ASSERT_EQ(w.Claim(late, fails, 4000, 100), ResultCode::StockNotClaimable);

    // The steps rest on the default settings, a review delay of one minute and a preparing period
    // of one hour. The first two words were created at 0 and are due at one minute; the next two
    // were created ten seconds later and are due ten seconds later.
    stepTo(minute - 1, "a millisecond before the first reviews");
    expect[listsEarly] = 1;
    expect[rejected] = 6;
    stepTo(minute, "the first reviews");
    fund(listsEarly);
    stepTo(minute + 10'000 - 1, "a millisecond before the second reviews");
    expect[listsAfterRestart] = expect[fails] = 1;
    stepTo(minute + 10'000, "the second reviews");
    ASSERT_EQ(w.Claim(late, fails, 4000), 0);
    stepTo(2 * minute, "two minutes in");
    fund(listsAfterRestart);

    stepTo(minute + hour - 1, "a millisecond before the first listing");
    expect[listsEarly] = 4;
    stepTo(minute + hour, "the first listing");
    stepTo(minute + hour + 30'000, "before the restart");
    // The game is reopened between the two listings, at an unchanged clock. The second word was
    // funded at two minutes, so it must still list at two minutes plus one hour and not an hour
    // after the restart.
    w.Open();
    stepTo(minute + hour + 30'000, "after the restart");
    stepTo(2 * minute + hour - 1, "a millisecond before the listing after the restart");
    expect[listsAfterRestart] = 4;
    stepTo(2 * minute + hour, "the listing after the restart");
    EXPECT_EQ(w.Detail(funders[0], listsAfterRestart).myShares, 5000);

    // The crowd-funding ends a few milliseconds after a later word's review, and one tick sees
    // both: they end in id order, as the owner's newest message shows.
    const int64_t failsAt = minute + 10'000 + collect;
    stepTo(failsAt - 5 - minute - day, "the day before");
    // The clock is set without a tick, then the word is created one review delay before failsAt -
    // 5. Its review is thus due 5 ms before the crowd-funding of 丙 ends. The next step stops one
    // millisecond short of the review, so the tick at failsAt finds both due.
    w.now = t0 + failsAt - 5 - minute;
    int32_t reviewedBefore = create(4, "丁");
    w.Open();
    stepTo(failsAt - 6, "a millisecond before the review after the restart");
    EXPECT_EQ(w.game->Balance(late), 2'000'000 - 400'000);
    expect[fails] = 2;
    expect[reviewedBefore] = 1;
    stepTo(failsAt, "one tick over the review and the failure");
    EXPECT_EQ(w.game->Balance(late), 2'000'000) << "refunded";
    EXPECT_EQ(w.game->CreateStock(w.Player(5), Forms::Word{0, "丙", 101, "", ""}), 0) << "a failed word frees its name";
    // Player 4 owns both words. 丁 was due first but has the higher id, so its message being the
    // newest shows that one tick works in id order and not in order of the due times.
    auto newest = w.game->GetMessages(w.Player(4), 0).message;
    ASSERT_TRUE(newest);
    EXPECT_NE(newest->content.find("丁"), std::string::npos) << "the higher id ends its phase last";
    EXPECT_EQ(w.game->Audit(), "");
}

// Starts each test with a listed word at price 100, ten holders of 5000 shares each and a buyer
// without shares. The holders paid 500,000 each, so they have 1,500,000 left, and the buyer still
// has the full 2,000,000. In Order, type 0 sells and type 1 buys.
class Trading : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        owner = w.Player(0);
        holders = Players(w, 1, 10);
        word = w.ListedWord(owner, "交易", holders);
        buyer = w.Player(11);
    }

    GameWorld w;
    int32_t owner = 0;
    std::vector<int32_t> holders;
    int32_t word = 0;
    int32_t buyer = 0;
};

TEST_F(Trading, FillsAtTheRestingPriceWithFeesAndTheCreatorsBonus)
{
    ASSERT_EQ(w.Order(holders[0], word, 0, 105, 1000), 0);
    ASSERT_EQ(w.Order(buyer, word, 1, 108, 1500), 0);

    // 1000 bought at the seller's 105: 105,000 plus a 105 fee; the rest of the order stays locked at
    // its own limit (500 x 108 + 54 fee) and the price improvement comes back at once.
    EXPECT_EQ(w.game->Balance(buyer), 2'000'000 - 105'105 - 54'054);
    EXPECT_EQ(w.Info(buyer).pendingBalance, 54'054);
    EXPECT_EQ(w.game->Balance(holders[0]), 1'500'000 + 105'000 - 105);
    EXPECT_EQ(w.game->Balance(owner), 2'000'000 + 105) << "half of both fees";
    // The subscriptions removed 5,000,000 before the trade. Buyer and seller pay a fee of 105
    // each; the creator receives 105 of these 210, and the other 105 leaves the economy.
    EXPECT_EQ(w.game->MoneyTotals().removed, 5'000'000 + 105);
    auto d = w.Detail(buyer, word);
    EXPECT_EQ(d.price, 105);
    EXPECT_EQ(d.myShares, 1000);
    ASSERT_EQ(d.bids.size(), 1u);
    EXPECT_EQ(d.bids[0].price, 108);
    EXPECT_EQ(d.bids[0].amount, 500);
    EXPECT_EQ(d.shareholders, 11);

    // A later sell below the bid trades at the bid.
    ASSERT_EQ(w.Order(holders[1], word, 0, 100, 500), 0);
    // The buyer's balance does not move on this fill: the 54,054 was taken when the order was
    // placed, and now goes from pending to the seller and the fee.
    EXPECT_EQ(w.game->Balance(buyer), 2'000'000 - 105'105 - 54'054);
    EXPECT_EQ(w.Info(buyer).pendingBalance, 0);
    EXPECT_EQ(w.game->Balance(holders[1]), 1'500'000 + 54'000 - 54);
    EXPECT_EQ(w.Detail(buyer, word).price, 108);

    auto orders = w.game->ListOrder(buyer, {});
    ASSERT_EQ(orders.items.size(), 1u);
    EXPECT_EQ(orders.items[0].status, 2);
    // The order's total is its limit times its amount, 162,000, and not the 159,000 that the two
    // fills came to.
    EXPECT_EQ(orders.items[0].totalMoney, 108 * 1500);
    auto bonus = w.game->MyBonus(owner, {});
    // One bonus per fill, newest first: 54 is half of the two fees of 54, and 105 is half of the
    // two fees of 105.
    ASSERT_EQ(bonus.items.size(), 2u);
    EXPECT_EQ(bonus.items[0].value, 54);
    EXPECT_EQ(bonus.items[1].value, 105);
    EXPECT_EQ(w.game->Audit(), "");
}

// The refusals run first and must leave no trace. The case of money short uses 10,000,000 shares,
// the largest amount allowed, so it passes the amount check and fails on the 1.1 billion it would
// cost.
TEST_F(Trading, OrderRefusals)
{
    struct Case
    {
        const char* what;
        int32_t who;
        int32_t stock;
        int type;
        int64_t price, amount;
        int32_t code;
    } cases[] = {
        {"type 2", buyer, word, 2, 100, 10, ResultCode::Param},
        {"amount 0", buyer, word, 1, 100, 0, ResultCode::Param},
        {"amount above the maximum", buyer, word, 1, 100, 10'000'001, ResultCode::Param},
        {"price 0", buyer, word, 1, 0, 10, ResultCode::Param},
        {"negative price", buyer, word, 1, -100, 10, ResultCode::Param},
        {"unknown word", buyer, 4242, 1, 100, 10, ResultCode::TargetNotFound},
        {"above the day's limit", buyer, word, 1, 111, 10, ResultCode::StockPriceUpLimit},
        {"below the day's limit", buyer, word, 1, 89, 10, ResultCode::StockPriceDownLimit},
        {"money short", buyer, word, 1, 110, 10'000'000, ResultCode::MoneyNotEnough},
        {"shares short", holders[0], word, 0, 100, 5001, ResultCode::CountNotEnough},
        {"selling what one does not hold", buyer, word, 0, 100, 1, ResultCode::CountNotEnough},
    };
    auto before = w.game->MoneyTotals();
    for (const auto& c : cases)
        EXPECT_EQ(w.Order(c.who, c.stock, c.type, c.price, c.amount), c.code) << c.what;
    EXPECT_EQ(w.Order(buyer, word, 1, 110, 1), 0) << "the limit itself is allowed";
    EXPECT_EQ(w.Order(buyer, word, 1, 90, 1), 0);
    // Two resting buys of one share hold 110 and 90. The refused orders before them held nothing,
    // or the difference would be larger than 200.
    EXPECT_EQ(w.game->MoneyTotals().balances, before.balances - 110 - 90) << "fees under half a thousandth round to 0";

    int32_t raising = w.NewWord(w.Player(30), "未上市");
    EXPECT_EQ(w.Order(buyer, raising, 1, 100, 1), ResultCode::StockNotAvailable);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST_F(Trading, OpenOrdersExpireAtTheDayEndAndLimitsFollowTheClose)
{
    // These two orders trade at 108, which becomes the day's close. The two orders after them do
    // not cross and stay open until the day ends.
    ASSERT_EQ(w.Order(holders[0], word, 0, 108, 100), 0);
    ASSERT_EQ(w.Order(buyer, word, 1, 108, 100), 0);
    ASSERT_EQ(w.Order(buyer, word, 1, 95, 100), 0);
    ASSERT_EQ(w.Order(holders[1], word, 0, 109, 200), 0);
    EXPECT_EQ(w.game->FreeShares(holders[1], word), 4800);
    int64_t balance = w.game->Balance(buyer);

    w.NextDay();
    EXPECT_EQ(w.game->OpenOrders(), 0u);
    // The open buy held 95 x 100 = 9,500 and its fee of 9.5, rounded to the even 10. All of it
    // comes back when the order expires.
    EXPECT_EQ(w.game->Balance(buyer), balance + 9'510);
    EXPECT_EQ(w.game->FreeShares(holders[1], word), 5000);
    auto orders = w.game->ListOrder(buyer, {});
    ASSERT_FALSE(orders.items.empty());
    EXPECT_EQ(orders.items[0].status, 4) << "expired";
    auto d = w.Detail(buyer, word);
    // A tenth of 108 is 10.8 and is cut to 10, which gives 118 and 98. The change in percent is 0
    // because it is now measured against this same close.
    EXPECT_EQ(d.upLimit, 118) << "108 closed the day";
    EXPECT_EQ(d.downLimit, 98);
    EXPECT_EQ(d.changePercent, 0);
    EXPECT_EQ(w.Order(buyer, word, 1, 118, 1), 0);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST_F(Trading, TheBookShowsTenLevelsAndTheHistoryAPointAnInterval)
{
    // A trade in each of more intervals than the chart keeps, two in the last one.
    const auto interval = std::chrono::milliseconds(std::chrono::hours(24)) / 96;
    const int intervals = 245;
    for (int i = 0; i < intervals; ++i) {
        w.Advance(interval);
        for (int64_t price : i + 1 == intervals ? std::vector<int64_t>{100, 102} : std::vector<int64_t>{100 + i % 2}) {
            // The sell rests first and the buy takes it at the same price, so each pass makes one
            // trade. The holders take turns. In the last interval the loop trades at 100 and then
            // at 102.
            ASSERT_EQ(w.Order(holders[static_cast<size_t>(i) % holders.size()], word, 0, price, 1), 0);
            ASSERT_EQ(w.Order(buyer, word, 1, price, 1), 0);
        }
    }
    auto d = w.Detail(buyer, word);
    // The chart keeps 240 points, so the five oldest of the 245 are dropped.
    ASSERT_EQ(d.prices.size(), 240u);
    EXPECT_EQ(d.prices.back().price, 102) << "the interval's last trade";
    for (size_t i = 1; i < d.prices.size(); ++i)
        EXPECT_EQ(d.prices[i].bucket, d.prices[i - 1].bucket + 1) << "oldest first, one a point";

    // Twelve bid levels from 91 to 102 and eight ask levels from 103 to 110 do not cross, so all
    // of them stay in the book. The bids show the best ten, down to 93; 92 and 91 are left out.
    for (int64_t price = 91; price <= 102; ++price)
        ASSERT_EQ(w.Order(buyer, word, 1, price, 1), 0);
    for (int64_t price = 103; price <= 110; ++price)
        ASSERT_EQ(w.Order(holders[0], word, 0, price, 1), 0);
    d = w.Detail(buyer, word);
    ASSERT_EQ(d.bids.size(), 10u);
    EXPECT_EQ(d.bids.front().price, 102);
    EXPECT_EQ(d.bids.back().price, 93);
    ASSERT_EQ(d.asks.size(), 8u);
    EXPECT_EQ(d.asks.front().price, 103);
}

TEST_F(Trading, TheDayLimitsMoveAtLeastOneThousandthAndNeverBelowOne)
{
    // Sold down at the lower limit day after day, the word passes every price from 20 to 1.
    std::map<int64_t, std::pair<int64_t, int64_t>> limits; // previous close -> up, down
    // The step is a tenth of the close, cut to a whole number but at least 1. From 100 the price
    // passes 90, 81 and 73, reaches 20 after 17 days and 1 after 35, so 60 rounds are enough. At
    // the start of a round the price is the previous close, which is why it serves as the key.
    for (int day = 0; day < 60; ++day) {
        auto d = w.Detail(buyer, word);
        limits[d.price] = {d.upLimit, d.downLimit};
        if (d.price == 1)
            break;
        ASSERT_EQ(w.Order(holders[0], word, 0, d.downLimit, 1), 0);
        ASSERT_EQ(w.Order(buyer, word, 1, d.downLimit, 1), 0);
        w.NextDay();
    }
    struct Case
    {
        int64_t close, up, down;
    } cases[] = {{100, 110, 90}, {20, 22, 18}, {10, 11, 9}, {9, 10, 8}, {2, 3, 1}, {1, 2, 1}};
    // For a close of 9 a tenth would be cut to 0, so the limits move by 1 to 10 and 8. For a close
    // of 1 the lower limit stays at 1, as a price of 0 is refused.
    for (auto c : cases) {
        ASSERT_TRUE(limits.count(c.close)) << c.close;
        EXPECT_EQ(limits[c.close], std::make_pair(c.up, c.down)) << "after a close of " << c.close;
    }
    EXPECT_EQ(w.Order(buyer, word, 1, 0, 1), ResultCode::Param);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST_F(Trading, TheBookSurvivesARestart)
{
    ASSERT_EQ(w.Order(holders[0], word, 0, 104, 300), 0);
    ASSERT_EQ(w.Order(buyer, word, 1, 104, 100), 0);
    auto before = w.game->MoneyTotals();
    // Reopened while a sell of 300 is filled for 100. The remaining 200 must be back in the book
    // and still be tradable: the buy below takes them and brings the buyer to 300 shares.
    w.Open();
    EXPECT_EQ(w.game->Audit(), "");
    auto after = w.game->MoneyTotals();
    EXPECT_EQ(after.balances, before.balances);
    EXPECT_EQ(after.removed, before.removed);
    auto d = w.Detail(buyer, word);
    ASSERT_EQ(d.asks.size(), 1u);
    EXPECT_EQ(d.asks[0].amount, 200);
    EXPECT_EQ(d.price, 104);
    ASSERT_EQ(w.Order(buyer, word, 1, 104, 200), 0);
    EXPECT_EQ(w.game->FreeShares(buyer, word), 300);
    EXPECT_EQ(w.game->OpenOrders(), 0u);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST_F(Trading, ARisingWordOpensAnAdditionalIssueAtTheMarketPrice)
{
    // The price can climb 10 % a day; after it has doubled from the listing price, the next day end
    // opens an issue of 10 % of the shares.
    int day = 0;
    // Trading at the upper limit goes 110, 121, 133, 146, 160, 176, 193, 212. The eighth close is
    // the first at or above 200, so the issue opens after eight days; the count of 12 keeps the
    // loop from running on if it never opens.
    while (w.Detail(buyer, word).status == 4 && day++ < 12) {
        int64_t up = w.Detail(buyer, word).upLimit;
        ASSERT_EQ(w.Order(holders[0], word, 0, up, 10), 0);
        ASSERT_EQ(w.Order(buyer, word, 1, up, 10), 0);
        w.NextDay();
    }
    auto d = w.Detail(buyer, word);
    ASSERT_EQ(d.status, 5);
    EXPECT_GE(d.price, 200);
    EXPECT_EQ(d.restClaim, 5000);
    int64_t price = d.price;
    EXPECT_EQ(w.Claim(buyer, word, 100, 100), ResultCode::Param) << "the issue sells at the market price";
    ASSERT_EQ(w.Claim(buyer, word, 100, price), 0);
    EXPECT_EQ(w.Order(buyer, word, 1, price, 1), 0) << "trading goes on during the issue";

    // A trade moves the price after the player looked: the price they saw is the most they pay,
    // and they pay the price of the moment.
    ASSERT_EQ(w.Order(holders[0], word, 0, price - 5, 10), 0);
    ASSERT_EQ(w.Order(buyer, word, 1, price - 5, 10), 0);
    ASSERT_EQ(w.ClaimPrice(word), price - 5);
    const int64_t pending = w.Info(buyer).pendingBalance;
    EXPECT_EQ(w.Claim(buyer, word, 100, price), 0);
    // The player offered `price` and is charged price - 5 for each of the 100 shares. A claim
    // holds no fee, unlike a buy order.
    EXPECT_EQ(w.Info(buyer).pendingBalance - pending, (price - 5) * 100);
    EXPECT_EQ(w.Claim(buyer, word, 100, price - 6), ResultCode::Param) << "below the price of the moment";
    w.NextDay();
    d = w.Detail(buyer, word);
    EXPECT_EQ(d.status, 4);
    // Just the two claims of 100 shares are added to the 50,000. The unsold rest of the issue
    // lapses at the day end, when the word returns to status 4.
    EXPECT_EQ(d.circulating, 50'200);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(GameDay, TwentyFourHourDaysBeginAtMidnightChinaTime)
{
    const int64_t hour = 3'600'000;
    const int64_t midnight = 1'767'196'800'000; // 2026-01-01 00:00 China time, 2025-12-31 16:00 UTC
    GameClock day(std::chrono::hours(24));
    struct Case
    {
        int64_t ms;
        int64_t days; // after the day of `midnight`
    } cases[] = {{midnight - 1, -1},
                 {midnight, 0},
                 {midnight + 8 * hour, 0},
                 {midnight + 24 * hour - 1, 0},
                 {midnight + 24 * hour, 1}};
    // Compares differences between day numbers, so the test does not depend on where the numbering
    // starts. The last millisecond before midnight belongs to the day before, and midnight itself
    // opens the new one.
    for (auto c : cases)
        EXPECT_EQ(day.Day(c.ms) - day.Day(midnight), c.days) << c.ms;
    EXPECT_EQ(day.DayStart(day.Day(midnight + 5 * hour)), midnight);

    GameClock tenMinutes(std::chrono::minutes(10));
    // Ten minutes are 600,000 ms, and a short day begins at China midnight too: 599,999 ms later
    // it is still the same day.
    EXPECT_EQ(tenMinutes.Day(midnight + 599'999), tenMinutes.Day(midnight));
    EXPECT_EQ(tenMinutes.Day(midnight + 600'000), tenMinutes.Day(midnight) + 1);
}

TEST(Gifts, TheReceiverGetsSeventyPercent)
{
    GameWorld w;
    int32_t a = w.Player(1), b = w.Player(2);
    struct Case
    {
        const char* what;
        int32_t to;
        int64_t amount;
        int32_t code;
    } cases[] = {
        {"below 100", b, 99'999, ResultCode::Param},
        {"above 1,000,000", b, 1'000'000'001, ResultCode::Param},
        {"negative", b, -100'000, ResultCode::Param},
        {"to oneself", a, 100'000, ResultCode::Param},
        {"unknown player", 999, 100'000, ResultCode::TargetNotFound},
        {"more than the balance", b, 1'000'000'000, ResultCode::MoneyNotEnough},
    };
    // The case of more than the balance asks for 1,000,000,000, the largest gift allowed, so it
    // passes the range check and fails on the money.
    for (const auto& c : cases)
        EXPECT_EQ(w.game->GiveMoney(a, c.to, c.amount), c.code) << c.what;
    EXPECT_EQ(w.game->Balance(a), 2'000'000);

    EXPECT_EQ(w.game->GiveMoney(a, b, 100'001), 0);
    EXPECT_EQ(w.game->Balance(a), 2'000'000 - 100'001);
    // Seventy percent of 100,001 is 70,000.7, cut to 70,000. The remaining 30,001 is removed, so
    // giver, receiver and removed money add up exactly. The message shows 70 because amounts are
    // kept in thousandths.
    EXPECT_EQ(w.game->Balance(b), 2'000'000 + 70'000);
    EXPECT_EQ(w.game->MoneyTotals().removed, 30'001);
    auto m = w.game->GetMessages(b, 0);
    EXPECT_EQ(m.total, 1);
    ASSERT_TRUE(m.message);
    EXPECT_NE(m.message->content.find("70文气"), std::string::npos);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(Rewards, OneVideoEveryEightHours)
{
    GameWorld w;
    int32_t a = w.Player(1);
    EXPECT_EQ(w.game->VerifyReward(a), 0);
    EXPECT_EQ(w.game->Balance(a), 3'000'000);
    EXPECT_FALSE(w.Info(a).canWatchAd);
    EXPECT_EQ(w.game->VerifyReward(a), ResultCode::CoolingDown);
    // One second short of eight hours is still refused, and the full eight hours are enough. The
    // refused tries in between do not start the wait again.
    w.Advance(std::chrono::hours(8) - std::chrono::seconds(1));
    EXPECT_EQ(w.game->VerifyReward(a), ResultCode::CoolingDown);
    w.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(w.Info(a).canWatchAd);
    EXPECT_EQ(w.game->VerifyReward(a), 0);
    // The starting 2,000,000 and two rewards of 1,000,000; refused tries grant nothing.
    EXPECT_EQ(w.game->MoneyTotals().granted, 4'000'000);
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(Social, FollowAndWatchAreIdempotentAndNotOfOneself)
{
    GameWorld w;
    int32_t a = w.Player(1), b = w.Player(2);
    EXPECT_EQ(w.game->Follow(a, a), ResultCode::Param);
    EXPECT_EQ(w.game->Follow(a, 999), ResultCode::TargetNotFound);
    EXPECT_EQ(w.game->Follow(a, b), 0);
    // A repeated call returns 0 like the first but must not count twice: the follower count below
    // stays at 1. UnFollow works the same way when there is nothing left to undo.
    EXPECT_EQ(w.game->Follow(a, b), 0);
    EXPECT_EQ(w.game->MyFollower(b), 1);
    auto u = w.game->GetUser(a, b);
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->followedByMe);
    EXPECT_EQ(u->player.followers, 1);
    auto followees = w.game->MyFollowee(a);
    ASSERT_EQ(followees.items.size(), 1u);
    EXPECT_EQ(followees.items[0].id, b);
    EXPECT_EQ(w.game->UnFollow(a, b), 0);
    EXPECT_EQ(w.game->UnFollow(a, b), 0);
    EXPECT_EQ(w.game->MyFollower(b), 0);

    int32_t word = w.NewWord(b, "关注");
    EXPECT_TRUE(w.Detail(b, word).watching) << "the creator watches their word";
    EXPECT_EQ(w.game->DoWatch(a, word), 0);
    EXPECT_EQ(w.game->DoWatch(a, word), 0);
    EXPECT_EQ(w.game->DoWatch(a, 5555), ResultCode::TargetNotFound);
    // The creator and player `a`, whose second DoWatch added nothing.
    EXPECT_EQ(w.Detail(a, word).watchers, 2);
    EXPECT_EQ(w.game->MyWatch(a, {}).items.size(), 1u);
    EXPECT_EQ(w.game->UnWatch(a, word), 0);
    EXPECT_EQ(w.Detail(a, word).watchers, 1);
}

TEST(Social, MessagesComeOneAPageNewestFirstAndSurviveARestart)
{
    GameWorld w;
    int32_t a = w.Player(1), b = w.Player(2);
    for (int64_t amount : {100'000, 200'000, 300'000})
        ASSERT_EQ(w.game->GiveMoney(a, b, amount), 0);
    // Runs once on the live game and once on the reopened one. The page number picks a single
    // message, 0 being the newest: 70 % of the gift of 300,000 reads as 210. Pages past the end or
    // below 0 give no message, not an error.
    for (int open = 0; open < 2; ++open) {
        const char* expected[] = {"210文气", "140文气", "70文气"};
        for (int32_t page = 0; page < 3; ++page) {
            auto m = w.game->GetMessages(b, page);
            EXPECT_EQ(m.total, 3);
            ASSERT_TRUE(m.message) << page;
            EXPECT_NE(m.message->content.find(expected[page]), std::string::npos) << page << ": " << m.message->content;
        }
        EXPECT_FALSE(w.game->GetMessages(b, 3).message);
        EXPECT_FALSE(w.game->GetMessages(b, -1).message);
        EXPECT_EQ(w.game->GetMessages(a, 0).total, 0) << "the giver gets none";
        w.Open();
    }
}

TEST(Lists, PagingRankingAndSearch)
{
    GameWorld w;
    for (int i = 0; i < 30; ++i)
        w.Player(i);
    ASSERT_EQ(w.game->GiveMoney(5, 7, 1'000'000), 0);

    for (int i = 30; i < 120; ++i)
        w.Player(i);
    struct Case
    {
        int32_t page, size;
        // There are 120 players. A size of 0, below 0 or above 99 becomes 99, and a page below 0
        // becomes page 0. With size 10, page 11 holds the last ten players and page 12 is empty.
        int expected;
    } cases[] = {{0, 0, 99}, {1, 0, 21}, {0, 500, 99}, {0, -3, 99}, {-1, 10, 10}, {11, 10, 10}, {12, 10, 0}};
    for (auto c : cases) {
        auto out = w.game->SearchUser("词友", Forms::Page{c.page, c.size});
        EXPECT_EQ(out.items.size(), static_cast<size_t>(c.expected)) << c.page << "/" << c.size;
    }

    // The ranking is a snapshot: nothing changes in it until the ticker refreshes it.
    auto rank = w.game->GetRanking(Forms::Page{1, 0});
    EXPECT_TRUE(rank.items.empty()) << "nobody had signed in when the game opened";
    // Advancing by nothing leaves the clock alone but still ticks, which refreshes the ranking.
    w.Advance(std::chrono::milliseconds(0));
    rank = w.game->GetRanking(Forms::Page{1, 0});
    // Page 1 starts at place 100 and holds the remaining 21 of 120 players. Player 5 gave
    // 1,000,000 away and comes last; player 7 received 700,000 of it and comes first.
    ASSERT_EQ(rank.items.size(), 21u);
    EXPECT_EQ(rank.items[0].place, 100);
    EXPECT_EQ(rank.items[20].id, 5);
    rank = w.game->GetRanking({});
    ASSERT_FALSE(rank.items.empty());
    EXPECT_EQ(rank.items[0].id, 7);
    EXPECT_EQ(rank.items[0].place, 1);
    auto u = w.game->GetUser(1, 5);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->player.place, 120);

    auto byId = w.game->SearchUser("000012", {});
    ASSERT_EQ(byId.items.size(), 1u);
    EXPECT_EQ(byId.items[0].id, 12);
}

TEST(Lists, AnEmptyPagerGetsTheWholeBoard)
{
    // The client asks its lists with an empty pager and never pages on.
    GameWorld w;
    int32_t watcher = w.Player(100);
    for (int i = 0; i < 30; ++i) {
        // Each word gets an owner of its own, as a player can create just one word a day.
        int32_t id = w.NewWord(w.Player(i), "词" + std::to_string(i));
        ASSERT_EQ(w.game->DoWatch(watcher, id), 0);
    }
    auto words = w.game->GetTopicStock(1, -1, {});
    EXPECT_EQ(words.items.size(), 30u);
    EXPECT_EQ(words.totalPages, 1);
    EXPECT_EQ(w.game->MyWatch(watcher, {}).items.size(), 30u);
}

TEST(Lists, TheRankingAndTheBoardsCopiedInPiecesMissAndRepeatNobody)
{
    // More players and words than two of the pieces the snapshots are copied in, and one over.
    const int n = 2 * 4096 + 1;
    GameWorld w;
    w.game->SetBulk(true);
    std::vector<int32_t> players, words;
    for (int i = 0; i < n; ++i)
        players.push_back(w.game->SignIn("bulk:" + std::to_string(i)));
    for (int i = 0; i < n; ++i)
        words.push_back(w.game->SeedStock(players[static_cast<size_t>(i)], "片" + std::to_string(i), 101, "", ""));
    w.game->SetBulk(false);
    w.Advance(std::chrono::milliseconds(0));

    // Everyone has the same assets and every word the same value, so both lists are in id order.
    std::vector<int32_t> ranked, places, listed;
    // Reads both lists page by page until both are empty: 8193 entries at 99 a page fill 83 pages,
    // and the 84th ends the loop. Comparing the whole sequences finds an entry that is missing,
    // repeated or out of place.
    for (int32_t page = 0;; ++page) {
        auto r = w.game->GetRanking(Forms::Page{page, 99});
        for (const auto& p : r.items) {
            ranked.push_back(p.id);
            places.push_back(p.place);
        }
        auto b = w.game->GetTopicStock(1, -1, Forms::Page{page, 99});
        for (const auto& s : b.items)
            listed.push_back(s.id);
        if (r.items.empty() && b.items.empty())
            break;
    }
    EXPECT_EQ(ranked, players);
    std::vector<int32_t> expectedPlaces(static_cast<size_t>(n));
    std::iota(expectedPlaces.begin(), expectedPlaces.end(), 1);
    // Equal assets do not share a place: the places run from 1 to 8193 without gaps.
    EXPECT_EQ(places, expectedPlaces);
    EXPECT_EQ(listed, words);
    EXPECT_EQ(w.game->BoardStatistic(1).count, n);
}

TEST(Boards, StatisticsAddUpPerBoardAndTopic)
{
    GameWorld w;
    auto holders = Players(w, 1, 10);
    int32_t listed = w.ListedWord(w.Player(0), "上市词", holders);
    int32_t raising = w.NewWord(w.Player(11), "众筹词", 201);
    ASSERT_EQ(w.Claim(holders[0], raising, 2000), 0);
    ASSERT_EQ(w.Order(holders[0], listed, 0, 110, 10), 0);
    ASSERT_EQ(w.Order(holders[1], listed, 1, 110, 10), 0);
    w.Advance(std::chrono::milliseconds(0)); // the ticker's refresh of the boards

    auto market = w.game->BoardStatistic(4);
    EXPECT_EQ(market.count, 1);
    EXPECT_EQ(market.shares, 50'000);
    EXPECT_EQ(market.value, 110 * 50'000);
    ASSERT_FALSE(market.topics.empty());
    EXPECT_EQ(market.topics[0].topicId, 101) << "the topic with the highest value comes first";
    // The price rose from 100 to 110, so 50,000 shares gained 500,000. The change is counted in
    // hundredths of a percent, so 10 % reads as 1000.
    EXPECT_EQ(market.topics[0].diff, 10 * 50'000);
    EXPECT_EQ(market.topics[0].diffPercent, 1000);

    auto collect = w.game->BoardStatistic(1);
    EXPECT_EQ(collect.count, 1);
    // On the funding board `shares` is what has been subscribed, while a topic's `collecting` is
    // what is still open: 50,000 - 2000 = 48,000.
    EXPECT_EQ(collect.shares, 2000);
    ASSERT_FALSE(collect.topics.empty());
    EXPECT_EQ(collect.topics[0].topicId, 201);
    EXPECT_EQ(collect.topics[0].collecting, 48'000) << "shares still open for subscription";

    EXPECT_EQ(w.game->BoardStatistic(2).count, 0);

    // A section lists the words of all its topics.
    auto words = w.game->GetTopicStock(4, 1, {});
    ASSERT_EQ(words.items.size(), 1u);
    EXPECT_EQ(words.items[0].changePercent, 1000);
    EXPECT_TRUE(w.game->GetTopicStock(4, 102, {}).items.empty());

    EXPECT_EQ(w.game->SearchStock("词", {}).items.size(), 2u);
}

TEST(Boards, AreASnapshotTheTickerRefreshesAndARestartRebuilds)
{
    GameWorld w;
    auto holders = Players(w, 1, 10);
    int32_t word = w.NewWord(w.Player(0), "快照", 102);
    // The topic argument takes three kinds of number: -1 for all topics, a section such as 1, or a
    // single topic such as 102.
    auto onBoard = [&](int32_t board, int32_t topic) {
        std::vector<int32_t> ids;
        for (const auto& b : w.game->GetTopicStock(board, topic, {}).items)
            ids.push_back(b.id);
        return ids;
    };
    const std::vector<int32_t> just{word};
    ASSERT_EQ(onBoard(1, 102), just);
    EXPECT_EQ(onBoard(1, 1), just) << "its section";
    EXPECT_TRUE(onBoard(1, 101).empty()) << "another topic of the section";
    EXPECT_TRUE(onBoard(1, 2).empty()) << "another section";

    // Funded: the word moves to preparing at once, the boards at the next tick.
    for (int32_t h : holders)
        ASSERT_EQ(w.Claim(h, word, 5000), 0);
    EXPECT_EQ(w.Status(word), 3);
    // The word itself already has status 3, but the board still counts it until the tick below.
    // Code that needs the current status has to ask for the word and not the board.
    EXPECT_EQ(w.game->BoardStatistic(1).count, 1) << "not refreshed yet";
    w.Advance(std::chrono::milliseconds(0));
    EXPECT_EQ(w.game->BoardStatistic(1).count, 0);
    EXPECT_TRUE(onBoard(1, -1).empty());
    auto preparing = w.game->BoardStatistic(3);
    EXPECT_EQ(preparing.count, 1);
    EXPECT_EQ(preparing.shares, 50'000);
    ASSERT_FALSE(preparing.topics.empty());
    EXPECT_EQ(preparing.topics[0].topicId, 102);
    EXPECT_EQ(preparing.topics[0].preparing, 50'000) << "open in the preparing phase";
    EXPECT_EQ(onBoard(3, 1), just);

    // Listed, then traded up: the listed board follows the price after a tick.
    w.Advance(w.Config().preparingPeriod);
    EXPECT_EQ(w.game->BoardStatistic(3).count, 0);
    ASSERT_EQ(w.game->BoardStatistic(4).count, 1);
    EXPECT_EQ(w.game->BoardStatistic(4).value, 100 * 50'000);
    ASSERT_EQ(w.Order(holders[0], word, 0, 105, 10), 0);
    ASSERT_EQ(w.Order(holders[1], word, 1, 105, 10), 0);
    w.Advance(std::chrono::milliseconds(0));
    auto listed = w.game->BoardStatistic(4);
    EXPECT_EQ(listed.value, 105 * 50'000);
    ASSERT_EQ(listed.recommend.size(), 1u);
    EXPECT_EQ(listed.recommend[0].price, 105);
    EXPECT_EQ(listed.topics[0].topicId, 102);
    EXPECT_EQ(listed.topics[0].diffPercent, 500);
    ASSERT_EQ(onBoard(4, 102), just);
    EXPECT_EQ(w.game->GetTopicStock(4, 102, {}).items[0].changePercent, 500);

    // A new game builds its boards before the first tick.
    w.Open();
    // Read straight after reopening, with no tick in between, so the figures must come from the
    // boards built while the game opens.
    EXPECT_EQ(w.game->BoardStatistic(4).value, 105 * 50'000);
    EXPECT_EQ(onBoard(4, 1), just);
}

TEST(TradingLimits, OpenOrdersPerPlayerAreCapped)
{
    ServerConfig cfg = GameWorld::Defaults();
    cfg.maxOpenOrdersPerPlayer = 3;
    GameWorld w(cfg);
    auto holders = Players(w, 1, 10);
    int32_t word = w.ListedWord(w.Player(0), "上限", holders);
    int32_t p = w.Player(11);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(w.Order(p, word, 1, 91 + i, 1), 0);
    EXPECT_EQ(w.Order(p, word, 1, 95, 1), ResultCode::NoTimes);
    // The open buys stand at 91, 92 and 93, so this sell meets the best one and fills it. That
    // frees one slot and the next order is accepted.
    ASSERT_EQ(w.Order(holders[0], word, 0, 93, 1), 0); // fills one of them
    EXPECT_EQ(w.Order(p, word, 1, 95, 1), 0);
    w.NextDay();
    EXPECT_EQ(w.Order(p, word, 1, 93, 1), 0) << "expiry frees the slots";
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(Durability, AWaitingCommandGoesBeforeQueriesThatCameAfterIt)
{
    GameLock lock;
    std::mutex m;
    std::vector<char> order;
    // The recorder has a mutex of its own, so the list stays intact even if the lock under test
    // let both threads in at once.
    auto record = [&](char c) {
        std::lock_guard g(m);
        order.push_back(c);
    };
    lock.lock_shared(); // a query under way
    std::thread command([&] {
        std::unique_lock l(lock);
        record('c');
    });
    // Once the command waits, no new query gets in; a lock that let them in would never refuse.
    bool refused = false;
    // Polls until the command thread has reached the lock and waits; before that a new shared lock
    // is still granted. The limit of 2000 tries of about a millisecond turns a lock that never
    // refuses into a failed test and not an endless one.
    for (int i = 0; i < 2000 && !refused; ++i) {
        if (lock.try_lock_shared()) {
            lock.unlock_shared();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << "queries kept getting in past a waiting command";
    std::thread query([&] {
        std::shared_lock l(lock);
        record('q');
    });
    // Gives the query time to queue up while the first shared lock is still held. Releasing that
    // lock then lets the command and the query compete, and the command has to win.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.unlock_shared();
    command.join();
    query.join();
    EXPECT_EQ(order, (std::vector<char>{'c', 'q'}));
}

TEST(Durability, OneGameAtATimeOnADatabase)
{
    GameWorld w;
    ServerConfig cfg = w.Config();
    EXPECT_THROW(Game(cfg, w.Dir() + "/zishi.db"), std::runtime_error)
        << "two games on one database would overwrite each other's balances";
    // The hold on the database ends with the Game object, so it must be destroyed before another
    // one can open the same file.
    w.game.reset();
    EXPECT_NO_THROW(Game(cfg, w.Dir() + "/zishi.db"));
}
