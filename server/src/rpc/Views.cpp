/*
 * Converts between protobuf messages and the game's own structs, field by field. The functions
 * ending in Of turn a request into a form by value, and the Fill overloads copy a result into a
 * reply that the caller owns. Paged results share one pattern: FillPage writes the page header,
 * then each row is added to the content list in the order given. Repeated fields are appended to
 * and not cleared first, so a reply must arrive empty; filling the same one twice would double its
 * lists.
 */
#include "rpc/Views.h"

#include "game/Money.h"

namespace Views {
namespace {
void FillPage(int32_t page, int32_t totalPages, pb::PageInfo* out)
{
    out->set_page(page);
    out->set_totalpage(totalPages);
}

void FillBrief(const Results::WordBrief& in, pb::StockBrief* out)
{
    out->set_id(in.id);
    out->set_name(in.name);
    out->set_price(in.price);
    out->set_changepercentage(in.changePercent);
    out->set_marketvalue(in.marketValue);
    out->set_status(in.status);
    out->set_owner(in.ownerId);
}

void FillBrief(const Results::PlayerBrief& in, pb::AccountBrief* out)
{
    out->set_id(in.id);
    out->set_name(in.name);
    out->set_assets(in.assets);
    out->set_rankings(in.place);
    out->set_followers(in.followers);
}
} // namespace

Forms::Page PageOf(const pb::Pager& p)
{
    return Forms::Page{p.page(), p.size()};
}

// The form is filled by position, so the arguments must follow the member order of Forms::Order.
// Swapping two members of the same type here or there would still compile and would mix up, say,
// price and amount.
Forms::Order OrderOf(const pb::CreateOrderForm& f)
{
    return Forms::Order{f.stockid(), f.type(), f.price(), f.amount()};
}

Forms::Claim ClaimOf(const pb::CreateClaimForm& f)
{
    return Forms::Claim{f.stockid(), f.price(), f.amount()};
}

// Creating and editing a stock both take a SetStockForm, so a change here affects both kinds of
// request.
Forms::Word WordOf(const pb::SetStockForm& f)
{
    return Forms::Word{f.id(), f.name(), f.topicid(), f.title(), f.description()};
}

void Fill(const Results::AccountInfo& in, pb::AccountInfo* out)
{
    out->set_id(in.id);
    out->set_phone(in.phone);
    out->set_name(in.name);
    out->set_assets(in.assets);
    out->set_balance(in.balance);
    out->set_pendingbalance(in.pendingBalance);
    // Always zero: no member of the result is read for this field.
    out->set_ticket(0);
    // The add_ call creates the element inside the reply and returns a pointer to it. The reply
    // keeps ownership, so nothing is freed here.
    for (const Results::HoldingLine& l : in.largestHoldings) {
        auto* h = out->add_highestholding();
        h->set_stockname(l.stockName);
        h->set_price(l.price);
        h->set_amount(l.amount);
        h->set_value(l.value);
    }
    for (int32_t topic : in.preferredTopics)
        out->add_holdingpreference(topic);
    // The flag goes out as the number 1 or 0.
    out->set_canwatchad(in.canWatchAd ? 1 : 0);
}

void Fill(const Results::Paged<Results::WordBrief>& in, pb::StockBriefPage* out)
{
    FillPage(in.page, in.totalPages, out->mutable_page());
    for (const Results::WordBrief& b : in.items)
        FillBrief(b, out->add_content());
}

void Fill(const Results::Paged<Results::ClaimRow>& in, pb::StockAttributePage* out)
{
    FillPage(in.page, in.totalPages, out->mutable_page());
    for (const Results::ClaimRow& c : in.items) {
        auto* e = out->add_content();
        // The claim's state travels in the type field, the same field that carries a bonus's type
        // in the overload below.
        e->set_type(c.state);
        e->set_stockname(c.stockName);
        e->set_price(c.price);
        e->set_amount(c.amount);
        e->set_value(c.value);
        e->set_time(c.timeMs);
    }
}

// Bonuses reuse the message that carries claims. A bonus row sets no price or amount, so those two
// fields keep their protobuf defaults.
void Fill(const Results::Paged<Results::BonusRow>& in, pb::StockAttributePage* out)
{
    FillPage(in.page, in.totalPages, out->mutable_page());
    for (const Results::BonusRow& b : in.items) {
        auto* e = out->add_content();
        e->set_type(b.type);
        e->set_stockname(b.stockName);
        e->set_value(b.value);
        e->set_time(b.timeMs);
    }
}

void Fill(const Results::Paged<Results::PlayerBrief>& in, pb::UserPage* out)
{
    FillPage(in.page, in.totalPages, out->mutable_page());
    for (const Results::PlayerBrief& p : in.items)
        FillBrief(p, out->add_content());
}

void Fill(const Results::Paged<Results::OrderRow>& in, pb::OrderPage* out)
{
    FillPage(in.page, in.totalPages, out->mutable_page());
    for (const Results::OrderRow& o : in.items) {
        auto* e = out->add_content();
        // The order id goes through Money::ClampInt32, while the owner's id is set as it is.
        e->set_id(Money::ClampInt32(o.id));
        e->set_type(o.type);
        e->set_ownerid(o.ownerId);
        e->set_stockname(o.stockName);
        e->set_amount(o.amount);
        e->set_price(o.price);
        e->set_totalmoney(o.totalMoney);
        e->set_status(o.status);
    }
}

void Fill(const Results::MessagePage& in, pb::MessagePage* out)
{
    // The content is a single message, not a list, so the total is passed where the other
    // overloads pass a page count. With a total of 5, the reply says there are 5 pages.
    FillPage(in.page, in.total, out->mutable_page());
    // Must come before the first mutable_content(), because that call creates the submessage.
    // Returning here leaves content unset, while the page header is still filled.
    if (!in.message)
        return;
    out->mutable_content()->set_id(Money::ClampInt32(in.message->id));
    out->mutable_content()->set_content(in.message->content);
    out->mutable_content()->set_time(in.message->timeMs);
}

void Fill(const Results::PlayerDetail& in, pb::UserDetailInfo* out)
{
    out->set_id(in.player.id);
    out->set_name(in.player.name);
    out->set_assets(in.player.assets);
    out->set_rankings(in.player.place);
    out->set_followers(in.player.followers);
    out->set_isfollow(in.followedByMe ? 1 : 0);
}

// Fills two levels: the nested StockInfo describes the word itself, and the outer message adds the
// caller's shares, the price limits, the price history and the order book. The watch flag and the
// owner's name are written at both levels, so a change to either must be made twice.
void Fill(const Results::WordDetail& in, pb::StockDetail* out)
{
    // Creates the nested message on first use and returns a pointer into the reply, valid as long
    // as the reply is.
    pb::StockInfo* info = out->mutable_stock();
    info->set_id(in.id);
    info->set_code(in.code);
    info->set_name(in.name);
    info->set_description(in.description);
    info->set_iswatch(in.watching ? 1 : 0);
    // The protocol carries the word's title in this field.
    info->set_followername(in.title);
    info->set_amount(in.shares);
    info->set_collectingamount(in.collectingShares);
    info->set_preparingamount(in.preparingShares);
    info->set_circulatingamount(in.circulating);
    info->set_circulatinglimit(in.circulatingLimit);
    info->set_price(in.price);
    info->set_change(Money::ClampInt32(in.change));
    info->set_changepercentage(in.changePercent);
    info->set_marketvalue(in.marketValue);
    info->set_status(in.status);
    info->set_topicid(in.topicId);
    info->set_ownerid(in.ownerId);
    info->set_ownername(in.ownerName);
    info->set_followers(in.watchers);
    info->set_shareholders(in.shareholders);

    out->set_myamount(in.myShares);
    out->set_uplimit(in.upLimit);
    out->set_downlimit(in.downLimit);
    out->set_iswatch(in.watching ? 1 : 0);
    out->set_owner(in.ownerName);
    for (const Model::PricePoint& p : in.prices) {
        auto* e = out->add_pricelist();
        e->set_price(p.price);
        e->set_time(p.timeMs);
    }
    // Bids become the pendingbuying list and asks the pendingselling list. The levels keep the
    // order the game gave them; nothing is sorted here.
    for (const Results::PriceLevel& l : in.bids) {
        auto* e = out->add_pendingbuying();
        e->set_price(l.price);
        e->set_amount(l.amount);
    }
    for (const Results::PriceLevel& l : in.asks) {
        auto* e = out->add_pendingselling();
        e->set_price(l.price);
        e->set_amount(l.amount);
    }
    out->set_restclaim(in.restClaim);
    // Set directly, unlike the watch flags above, which are turned into 1 or 0.
    out->set_canclaim(in.canClaim);
}

void Fill(const Results::BoardStatistics& in, pb::BoardStaticsInfo* out)
{
    out->set_count(in.count);
    out->set_amount(in.shares);
    out->set_value(in.value);
    for (const Results::WordBrief& b : in.recommend)
        FillBrief(b, out->add_recommend());
    for (const Results::TopicFigures& f : in.topics) {
        auto* d = out->add_topicdata();
        d->set_id(f.topicId);
        // Both differences go through Money::ClampInt32, while the market value is set unchanged.
        d->set_diff(Money::ClampInt32(f.diff));
        d->set_diffpercentage(Money::ClampInt32(f.diffPercent));
        d->set_marketvalue(f.marketValue);
        d->set_collecting(f.collecting);
        d->set_preparing(f.preparing);
    }
}

// Topics go out as one flat list, and a topic refers to its parent only by id.
void Fill(const std::vector<Model::Topic>& in, pb::AllTopicInfo* out)
{
    for (const Model::Topic& t : in) {
        auto* e = out->add_content();
        e->set_id(t.id);
        e->set_name(t.name);
        e->set_status(t.status);
        e->set_parentid(t.parentId);
    }
}
} // namespace Views
