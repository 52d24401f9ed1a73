#pragma once

// Shared by the files of the Game class only: the limits and helpers of the rules, the writes of
// one command (Tx) and the command path that commits them.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

#include "ResultCode.h"
#include "game/Game.h"
#include "game/Money.h"
#include "game/Text.h"

namespace GameDetail {
constexpr size_t RecentOrders = 200;
constexpr size_t RecentBonuses = 200;
constexpr size_t PricePoints = 240;
constexpr size_t BookLevels = 10;
constexpr int32_t MaxPageSize = 99;
// The client asks its lists with an empty pager and never pages on, so a default page shorter
// than the largest would hide the rest of a board.
constexpr int32_t DefaultPageSize = MaxPageSize;
constexpr size_t MaxKeywordBytes = NameIndex::MaxKeyBytes;
constexpr size_t MaxNameCodePoints = 8;
constexpr size_t MaxTitleCodePoints = 32;
constexpr size_t MaxDescriptionCodePoints = 500;

struct Page
{
    int64_t page = 0;
    int64_t size = DefaultPageSize;
};

inline Page PageOf(const Forms::Page& p)
{
    Page r;
    r.size = p.size <= 0 ? DefaultPageSize : std::min(p.size, MaxPageSize);
    r.page = std::max(0, p.page);
    return r;
}

// The page of a list of `total` items whose items were fetched for just that page.
template <typename R> inline Results::Paged<R> PageFrom(const Page& pg, int64_t total, std::vector<R> items)
{
    Results::Paged<R> out;
    out.page = static_cast<int32_t>(pg.page);
    out.totalPages = static_cast<int32_t>((total + pg.size - 1) / pg.size);
    out.items = std::move(items);
    return out;
}

// One page of items, each made into a result by make.
template <typename R, typename T, typename Make>
inline Results::Paged<R> Paginate(const std::vector<T>& items, const Page& pg, Make make)
{
    Results::Paged<R> out;
    int64_t total = static_cast<int64_t>(items.size());
    out.page = static_cast<int32_t>(pg.page);
    out.totalPages = static_cast<int32_t>((total + pg.size - 1) / pg.size);
    int64_t from = pg.page * pg.size;
    for (int64_t i = from; i < total && i < from + pg.size; ++i)
        out.items.push_back(make(items[static_cast<size_t>(i)]));
    return out;
}

inline int64_t Clamp64(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

inline std::string FormatMoney(int64_t raw)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(raw / 1000),
                  static_cast<long long>(std::llabs(raw % 1000)));
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

inline std::string SixDigits(int32_t id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", id);
    return buf;
}

// An id typed as digits (leading zeros allowed), for searching by id or code.
inline std::optional<int32_t> ParseId(const std::string& s)
{
    if (s.empty() || s.size() > 10)
        return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v <= 0 || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// Title and description: valid text, no control characters, bounded length.
inline int32_t CheckFreeText(const std::string& s, size_t maxCodePoints)
{
    auto n = Text::CodePoints(s);
    if (!n || Text::HasControl(s))
        return ResultCode::CharacterNotAllow;
    if (*n > maxCodePoints)
        return ResultCode::Param;
    return ResultCode::Success;
}
} // namespace GameDetail

class Game::Tx
{
  public:
    explicit Tx(Game& game) : m_game(game) {}

    // Every write of an account, a word or a holding also marks what the ranking and the boards
    // refresh. An account a command writes was active today: its assets are kept when the day ends.
    void Account(int32_t id)
    {
        m_accounts.insert(id);
        m_game.m_activeToday.insert(id);
        m_game.m_rankAccounts.Mark(id);
    }
    void Stock(int32_t id)
    {
        m_stocks.insert(id);
        m_game.m_rankWords.Mark(id);
        m_game.m_boardWords.Mark(id);
    }
    void Holding(int32_t accountId, int32_t stockId)
    {
        m_holdings.insert({accountId, stockId});
        m_game.m_rankAccounts.Mark(accountId);
    }
    void Order(const std::shared_ptr<Model::Order>& o) { m_orders[o->id] = o; }
    void Claim(int64_t id) { m_claims.insert(id); }
    void Meta() { m_meta = true; }
    void Op(Committer::Op op) { m_extra.push_back(std::move(op)); }
    void Messaged(int32_t accountId) { m_messaged.insert(accountId); }

    // What the live side tells the players' screens.
    const std::set<int32_t>& StocksWritten() const { return m_stocks; }
    const std::set<int32_t>& AccountsWritten() const { return m_accounts; }
    const std::map<int64_t, std::shared_ptr<Model::Order>>& OrdersWritten() const { return m_orders; }
    const std::set<int64_t>& ClaimsWritten() const { return m_claims; }
    const std::set<int32_t>& MessagedAccounts() const { return m_messaged; }

    bool Empty() const
    {
        return m_accounts.empty() && m_stocks.empty() && m_holdings.empty() && m_orders.empty() && m_claims.empty() &&
               !m_meta && m_extra.empty();
    }

    std::vector<Committer::Op> Build()
    {
        using Key = Committer::RowKey;
        // Every change of a word's status or phase is a write of its row, so the ticker's list of
        // what falls due is kept in step here rather than at each place a phase begins.
        for (int32_t id : m_stocks)
            m_game.Schedule(m_game.m_stocks.at(id));
        std::vector<Committer::Op> ops;
        for (int32_t id : m_accounts)
            ops.emplace_back(Key{1, id, 0}, [row = m_game.m_accounts.at(id).row](Store& s) { s.SaveAccount(row); });
        for (int32_t id : m_stocks)
            ops.emplace_back(Key{2, id, 0}, [row = m_game.m_stocks.at(id).row](Store& s) { s.SaveStock(row); });
        for (auto [a, st] : m_holdings)
            ops.emplace_back(Key{3, a, st},
                             [row = m_game.m_accounts.at(a).holdings.at(st)](Store& s) { s.SaveHolding(row); });
        for (auto& [id, o] : m_orders)
            ops.emplace_back(Key{4, id, 0}, [row = *o](Store& s) { s.SaveOrder(row); });
        for (int64_t id : m_claims)
            ops.emplace_back(Key{5, id, 0}, [row = m_game.m_claims.at(id)](Store& s) { s.SaveClaim(row); });
        if (m_meta)
            ops.emplace_back(Key{6, 0, 0}, [g = m_game.m_granted, r = m_game.m_removed, d = m_game.m_day](Store& s) {
                s.SetMeta("granted", g);
                s.SetMeta("removed", r);
                s.SetMeta("day", d);
            });
        for (auto& op : m_extra)
            ops.push_back(std::move(op));
        return ops;
    }

  private:
    Game& m_game;
    std::set<int32_t> m_accounts;
    std::set<int32_t> m_stocks;
    std::set<std::pair<int32_t, int32_t>> m_holdings;
    std::map<int64_t, std::shared_ptr<Model::Order>> m_orders;
    std::set<int64_t> m_claims;
    bool m_meta = false;
    std::vector<Committer::Op> m_extra;
    std::set<int32_t> m_messaged;
};

template <typename Fn> std::pair<int32_t, uint64_t> Game::Apply(Fn&& fn)
{
    std::unique_lock lock(m_mutex);
    Tx tx(*this);
    int32_t result = fn(tx);
    if (tx.Empty())
        // A refusal or a no-op still read what earlier commands wrote; answering before those
        // writes are on disk would report a state a crash could take back.
        return {result, m_committer->LastTicket()};
    uint64_t ticket = m_committer->Enqueue(tx.Build());
    ++m_liveSeq;
    PublishLive(tx, ticket);
    return {result, ticket};
}

template <typename Fn> int32_t Game::Command(Fn&& fn)
{
    auto [result, ticket] = Apply(std::forward<Fn>(fn));
    if (!m_bulk)
        m_committer->Wait(ticket);
    return result;
}

template <typename Fn> void Game::CommandThen(Fn&& fn, Done done)
{
    auto [result, ticket] = Apply(std::forward<Fn>(fn));
    if (m_bulk)
        done(result);
    else
        m_committer->WhenCommitted(ticket, [done = std::move(done), code = result] { done(code); });
}
