#include "rpc/MarketService.h"

#include "ResultCode.h"
#include "game/Money.h"
#include "http/ObjectStore.h"
#include "http/UploadGrants.h"
#include "rpc/Caller.h"
#include "rpc/LiveStream.h"

namespace {
int64_t Clamp64(__int128 v)
{
    // Values out of range stick to the nearest limit instead of wrapping.
    return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

// Nearest, halves away from zero, so 1,000.5 thousandths a share shows as 1,001.
int64_t DivideRounded(__int128 num, __int128 den)
{
    // A position without shares gets an average cost of 0 rather than a division by zero.
    if (den == 0)
        return 0;
    __int128 q = num / den, r = num % den;
    // For 2001 / 2, q is 1000 and r is 1; 2 * 1 >= 2 rounds up to 1001. The test expects a
    // positive den.
    if (2 * (r < 0 ? -r : r) >= den)
        q += (num < 0) ? -1 : 1;
    return Clamp64(q);
}
} // namespace

void MarketService::FillPositions(const std::vector<Game::Position>& positions, ext::Positions* out)
{
    __int128 totalCost = 0, totalValue = 0;
    for (const Game::Position& p : positions) {
        FillPosition(p, out->add_positions());
        totalCost += p.cost;
        totalValue += static_cast<__int128>(p.amount) * p.price;
    }
    out->set_total_cost(Clamp64(totalCost));
    out->set_total_market_value(Clamp64(totalValue));
    out->set_total_profit(Clamp64(totalValue - totalCost));
}

void MarketService::FillPosition(const Game::Position& p, ext::Position* row)
{
    const __int128 value = static_cast<__int128>(p.amount) * p.price;
    row->set_stock_id(p.stockId);
    row->set_name(p.name);
    row->set_amount(p.amount);
    row->set_free_amount(p.free);
    row->set_cost(p.cost);
    row->set_average_cost(DivideRounded(p.cost, p.amount));
    row->set_price(p.price);
    row->set_market_value(Clamp64(value));
    row->set_profit(Clamp64(value - p.cost));
    row->set_profit_percent(p.cost > 0 ? static_cast<double>(value - p.cost) * 100.0 / static_cast<double>(p.cost)
                                       : 0.0);
}

grpc::ServerUnaryReactor* MarketService::cancelOrder(grpc::CallbackServerContext* context, const ext::OrderRef* request,
                                                     ext::Result* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.CancelOrder(me, request->order_id(), std::move(answer)); });
}

grpc::ServerUnaryReactor* MarketService::positions(grpc::CallbackServerContext* context, const ext::Empty*,
                                                   ext::Positions* reply)
{
    return Query(m_sessions, context, [&](int32_t me) { FillPositions(m_game.Positions(me), reply); });
}

grpc::ServerUnaryReactor* MarketService::dayClock(grpc::CallbackServerContext* context, const ext::Empty*,
                                                  ext::DayClock* reply)
{
    return Query(m_sessions, context, [&](int32_t) {
        const GameClock& clock = m_game.Clock();
        const int64_t now = clock.NowMs();
        const int64_t day = clock.Day(now);
        reply->set_day(day);
        reply->set_start_ms(clock.DayStart(day));
        reply->set_length_ms(clock.DayLengthMs());
        reply->set_now_ms(now);
    });
}

grpc::ServerUnaryReactor* MarketService::orderDetails(grpc::CallbackServerContext* context,
                                                      const ext::OrderListRequest* request, ext::OrderDetails* reply)
{
    return Query(m_sessions, context, [&](int32_t me) {
        // A word that does not exist lists nothing, as its order list does.
        const auto details = m_game.OrderDetails(me, request->stock_id(), request->size());
        for (const Game::OrderDetail& d : details.value_or(std::vector<Game::OrderDetail>{})) {
            ext::OrderDetail* out = reply->add_orders();
            out->set_order_id(d.id);
            out->set_time_ms(d.timeMs);
            out->set_filled(d.filled);
        }
    });
}

grpc::ServerUnaryReactor* MarketService::candles(grpc::CallbackServerContext* context,
                                                 const ext::CandleRequest* request, ext::Candles* reply)
{
    return Query(m_sessions, context, [&](int32_t) {
        auto candles = m_game.Candles(request->stock_id(), request->days());
        if (!candles) {
            reply->set_code(ResultCode::TargetNotFound);
            return;
        }
        reply->set_code(ResultCode::Success);
        FillCandles(*candles, m_game.Clock(), reply);
    });
}

void MarketService::FillCandles(const std::vector<Model::Candle>& candles, const GameClock& clock, ext::Candles* out)
{
    for (const Model::Candle& c : candles) {
        ext::Candle* row = out->add_candles();
        row->set_day(c.day);
        row->set_open(c.open);
        row->set_high(c.high);
        row->set_low(c.low);
        row->set_close(c.close);
        row->set_volume(c.volume);
        row->set_time_ms(clock.DayStart(c.day));
    }
}

grpc::ServerUnaryReactor* MarketService::assetHistory(grpc::CallbackServerContext* context,
                                                      const ext::HistoryRequest* request, ext::AssetHistory* reply)
{
    return Query(m_sessions, context, [&](int32_t me) {
        for (const Model::AssetDay& d : m_game.AssetHistory(me, request->days())) {
            ext::AssetPoint* p = reply->add_points();
            p->set_day(d.day);
            p->set_assets(d.assets);
            p->set_time_ms(d.timeMs);
        }
    });
}

namespace {
// A stream refused before it began.
class RefusedStream final : public grpc::ServerBidiReactor<ext::Screen, ext::Update>
{
  public:
    explicit RefusedStream(grpc::Status status) { Finish(std::move(status)); }
    void OnDone() override { delete this; }
};
} // namespace

grpc::ServerBidiReactor<ext::Screen, ext::Update>* MarketService::live(grpc::CallbackServerContext* context)
{
    auto me = m_sessions.Lookup(context->peer());
    if (!me)
        return new RefusedStream(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in with Account.auth first"));
    // One stream a connection: a client follows one screen, and a connection cannot hold a stream's
    // pending values over and over.
    std::string peer = context->peer();
    {
        std::lock_guard lock(m_liveMutex);
        if (!m_live.insert(peer).second)
            return new RefusedStream(
                grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "this connection already has a live stream"));
    }
    return LiveStream::Start(m_game, *me, [this, peer] {
        std::lock_guard lock(m_liveMutex);
        m_live.erase(peer);
    });
}

void MarketService::FillRankings(const Results::Rankings& rankings, ext::Rankings* out)
{
    auto fill = [](const Results::RankedPlayer& p, ext::RankedPlayer* row) {
        row->set_place(p.place);
        row->set_account_id(p.id);
        row->set_name(p.name);
        row->set_assets(p.assets);
        row->set_growth(p.assets - p.base);
        row->set_growth_percent(Money::Percent100(p.assets - p.base, p.base));
    };
    out->set_code(ResultCode::Success);
    for (const Results::RankedPlayer& p : rankings.top)
        fill(p, out->add_players());
    fill(rankings.me, out->mutable_me());
    out->set_total(rankings.total);
    out->set_from_day(rankings.fromDay);
}

grpc::ServerUnaryReactor* MarketService::rankings(grpc::CallbackServerContext* context,
                                                  const ext::RankingRequest* request, ext::Rankings* reply)
{
    return Query(m_sessions, context, [&](int32_t me) {
        if (auto rankings = m_game.GetRankings(me, request->period()))
            FillRankings(*rankings, reply);
        else
            reply->set_code(ResultCode::Param);
    });
}

void MarketService::FillOverview(const Boards::Overview& overview, ext::Overview* out)
{
    auto fill = [](const std::vector<Boards::Mover>& movers, auto* list) {
        for (const Boards::Mover& m : movers) {
            ext::Mover* row = list->Add();
            row->set_stock_id(m.brief.id);
            row->set_name(m.brief.name);
            row->set_price(m.brief.price);
            row->set_change_percent(m.brief.changePercent);
            row->set_market_value(m.brief.marketValue);
            row->set_turnover(m.turnover);
            row->set_status(m.brief.status);
        }
    };
    fill(overview.gainers, out->mutable_gainers());
    fill(overview.losers, out->mutable_losers());
    fill(overview.turnover, out->mutable_turnover());
    out->set_rising(overview.rising);
    out->set_falling(overview.falling);
    out->set_flat(overview.flat);
}

grpc::ServerUnaryReactor* MarketService::overview(grpc::CallbackServerContext* context, const ext::Empty*,
                                                  ext::Overview* reply)
{
    return Query(m_sessions, context, [&](int32_t) { FillOverview(m_game.MarketOverview(), reply); });
}

grpc::ServerUnaryReactor* MarketService::inbox(grpc::CallbackServerContext* context, const ext::InboxRequest* request,
                                               ext::Inbox* reply)
{
    return Query(m_sessions, context, [&](int32_t me) {
        const Results::Inbox inbox = m_game.Inbox(me, request->offset(), request->limit());
        reply->set_total(inbox.total);
        for (const Model::Message& m : inbox.messages) {
            ext::InboxMessage* out = reply->add_messages();
            out->set_id(Money::ClampInt32(m.id));
            out->set_content(m.content);
            out->set_time(m.timeMs);
        }
    });
}

grpc::ServerUnaryReactor* MarketService::uploadGrant(grpc::CallbackServerContext* context,
                                                     const ext::UploadGrantRequest* request, ext::UploadGrant* reply)
{
    if (!m_grants)
        return Finished(context, grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "this server stores no avatars"));
    return Query(m_sessions, context, [&](int32_t me) {
        // The same check as editStock: only the word's creator changes how it looks.
        const auto owner = m_game.OwnerOf(request->stock_id());
        if (!owner || request->size() < 0) {
            reply->set_code(owner ? ResultCode::Param : ResultCode::TargetNotFound);
            return;
        }
        if (*owner != me) {
            reply->set_code(ResultCode::Param);
            return;
        }
        const UploadGrants::Grant grant = m_grants->Issue(ObjectStore::KeyOf(request->stock_id()), request->size());
        reply->set_code(ResultCode::Success);
        reply->set_key(grant.key);
        reply->set_access_key_id(grant.accessKeyId);
        reply->set_access_key_secret(grant.accessKeySecret);
        reply->set_security_token(grant.securityToken);
        reply->set_max_bytes(grant.maxBytes);
        reply->set_expires_ms(
            std::chrono::duration_cast<std::chrono::milliseconds>(grant.expires.time_since_epoch()).count());
    });
}
