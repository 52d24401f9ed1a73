#pragma once

#include "lists/ListItemData.h"

#include "main.pb.h"
#include "market_ext.pb.h"

#include <QDateTime>

#include <optional>

// The row formats every list shares, each from one reply entry. The tap of a row opens what the row
// stands for: a player's profile, a word's detail, a topic's words.
class ListRows
{
  public:
    using AccountBrief = com::brindlecove::grpc::service::AccountBrief;
    using StockBrief = com::brindlecove::grpc::service::StockBrief;
    using OrderInfo = com::brindlecove::grpc::service::OrderInfo;
    using StockAttribute = com::brindlecove::grpc::service::StockAttribute;
    using TopicMarketData = com::brindlecove::grpc::service::TopicMarketData;

    // name; "ID 000042"; "资产" + assets; opens the profile.
    static ListItemData User(const AccountBrief& user);
    // name; "<status> <+12.34%> <market value>"; price, coloured by the change; opens the word.
    static ListItemData Stock(const StockBrief& stock);
    // place; name (the player's own marked); "资产<assets>  <+growth in percent>"; the growth the
    // places go by, coloured by its sign; opens the player's profile.
    static ListItemData Ranked(const zishi::ext::v1::RankedPlayer& player);
    // A word of the board's overview, as Stock makes it; by money traded (`byTurnover`), its second
    // line is "<+12.34%>  成交额<turnover>" instead, live rows too.
    static ListItemData Mover(const zishi::ext::v1::Mover& mover, bool byTurnover);
    static QString TurnoverText(int32_t changePercent, int64_t turnover);
    // The row of a word (made by Stock) with its live `quote`, flashing the way its price moved.
    static ListItemData LiveStock(const ListItemData& row, const zishi::ext::v1::Quote& quote);
    // What the market extension adds to an order's row.
    struct OrderDetail
    {
        int64_t timeMs = 0;
        int64_t filled = 0;
    };
    // word; type, status, price and amount; total + currency name; the side's colour. The player's
    // own waiting order taps to cancel it, on a server with the market extension, and says so; other
    // orders have no tap. With `detail`, when it was placed and, once partly filled, how much has
    // traded; with `markOwn` (a list of everyone's), the player's own are marked.
    static ListItemData Order(const OrderInfo& order, const std::optional<OrderDetail>& detail = std::nullopt,
                              bool markOwn = false);
    // An order's time: the time of day when it was placed today, the date and time otherwise.
    static QString OrderTime(int64_t timeMs, const QDateTime& now);
    // word; claim type, price and amount; value + currency name; no tap.
    static ListItemData Claim(const StockAttribute& claim);
    // word; bonus type and the time in the device's time zone; value + currency name; no tap.
    static ListItemData Bonus(const StockAttribute& bonus);
    // topic name; what remains to subscribe (boards 1, 3) or the change (board 4); market value; no
    // tap of its own (the topic list gives it one). Null when the topic is unknown.
    static std::optional<ListItemData> Topic(const TopicMarketData& data, int board);

    // "资产" + money, the right text of a user row.
    static QString AssetsText(int64_t assets);
    // The money text followed by the currency's name.
    static QString WithCurrency(int64_t money);
};
