#pragma once

#include "main.pb.h"

#include <QString>

#include <cstdint>
#include <optional>

// The arithmetic of the order ticket, apart from the screen: where the price starts, how it steps,
// what an order costs, how much the player can buy or sell, and why a typed order would be refused.
// Money is raw (thousandths of 1 文气), as the server counts it.
class OrderTicket
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;

    static constexpr int64_t PriceStep = 1; // 0.001
    static constexpr int64_t MaxAmount = 10000000;
    // Price levels shown a side.
    static constexpr int Levels = 5;

    // Buying starts at the lowest ask, selling at the highest bid, either at the last price when that
    // side of the book is empty; always inside the day's limits.
    static int64_t DefaultPrice(const StockDetail& detail, bool isBuy);
    // One step up (+1) or down (−1) from `price`, kept inside the day's limits and above 0.
    static int64_t Stepped(const StockDetail& detail, int64_t price, int direction);
    // The day's limits as the server holds them; a reply without them leaves the price free.
    static int64_t UpLimit(const StockDetail& detail);
    static int64_t DownLimit(const StockDetail& detail);

    // The fee of an order worth `total`: a thousandth of it, halves to even, as the server charges.
    static int64_t Fee(int64_t total);
    // What a buy of `amount` at `price` holds of the balance: price × amount and its fee.
    static int64_t Cost(int64_t price, int64_t amount);
    // The most shares `balance` buys at `price`, fee included, at most MaxAmount.
    static int64_t MaxBuy(int64_t balance, int64_t price);
    // `numerator`/`denominator` of `most`, rounded down but never below one share while any can be had.
    static int64_t Part(int64_t most, int numerator, int denominator);

    enum class Refusal { None, AboveUpLimit, BelowDownLimit, BeyondBalance, BeyondHolding };
    // Why an order of `amount` at `price` would be refused, judged by what the ticket knows; `most`
    // is what the player can buy or sell at that price, none when it is not known.
    static Refusal Check(const StockDetail& detail, bool isBuy, int64_t price, int64_t amount,
                         std::optional<int64_t> most);
    // The refusal's dictionary key, empty for none.
    static QString RefusalKey(Refusal refusal);

    // A price as the ticket's input shows it: three decimals, no grouping ("0.250", "1200.000").
    static QString PriceText(int64_t price);
    // What is left of the game day, to the second under an hour and to the minute above it:
    // "5小时3分", "6分12秒", "9秒"; "0秒" once it is over.
    static QString TimeLeft(int64_t milliseconds);
};
