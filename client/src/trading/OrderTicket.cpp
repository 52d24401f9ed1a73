#include "trading/OrderTicket.h"

#include <algorithm>
#include <limits>

namespace {

int64_t Clamp(__int128 value)
{
    return int64_t(
        std::clamp<__int128>(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

} // namespace

int64_t OrderTicket::UpLimit(const StockDetail& detail)
{
    return detail.uplimit() > 0 ? detail.uplimit() : std::numeric_limits<int64_t>::max();
}

int64_t OrderTicket::DownLimit(const StockDetail& detail)
{
    return std::max<int64_t>(PriceStep, detail.downlimit());
}

int64_t OrderTicket::DefaultPrice(const StockDetail& detail, bool isBuy)
{
    // The server sends each side best first; the best is taken either way.
    int64_t price = detail.stock().price();
    if (isBuy && detail.pendingselling_size() > 0) {
        price = detail.pendingselling(0).price();
        for (const auto& level : detail.pendingselling())
            price = std::min(price, level.price());
    } else if (!isBuy && detail.pendingbuying_size() > 0) {
        price = detail.pendingbuying(0).price();
        for (const auto& level : detail.pendingbuying())
            price = std::max(price, level.price());
    }
    return std::clamp(price, DownLimit(detail), std::max(DownLimit(detail), UpLimit(detail)));
}

int64_t OrderTicket::Stepped(const StockDetail& detail, int64_t price, int direction)
{
    const int64_t next = Clamp(__int128(price) + __int128(direction) * PriceStep);
    return std::clamp(next, DownLimit(detail), std::max(DownLimit(detail), UpLimit(detail)));
}

int64_t OrderTicket::Fee(int64_t total)
{
    const int64_t whole = total / 1000;
    const int64_t rest = total % 1000;
    if (rest > 500 || (rest == 500 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

int64_t OrderTicket::Cost(int64_t price, int64_t amount)
{
    const int64_t total = Clamp(__int128(price) * amount);
    return Clamp(__int128(total) + Fee(total));
}

int64_t OrderTicket::MaxBuy(int64_t balance, int64_t price)
{
    if (balance <= 0 || price <= 0)
        return 0;
    // price × n × 1.001 ≤ balance, give or take the fee's rounding: start there and settle.
    int64_t n = Clamp(__int128(balance) * 1000 / (__int128(price) * 1001));
    n = std::min(n, MaxAmount);
    while (n < MaxAmount && Cost(price, n + 1) <= balance)
        ++n;
    while (n > 0 && Cost(price, n) > balance)
        --n;
    return n;
}

int64_t OrderTicket::Part(int64_t most, int numerator, int denominator)
{
    if (most <= 0 || denominator <= 0)
        return 0;
    return std::max<int64_t>(1, Clamp(__int128(most) * numerator / denominator));
}

OrderTicket::Refusal OrderTicket::Check(const StockDetail& detail, bool isBuy, int64_t price, int64_t amount,
                                        std::optional<int64_t> most)
{
    if (detail.uplimit() > 0 && price > detail.uplimit())
        return Refusal::AboveUpLimit;
    if (detail.downlimit() > 0 && price < detail.downlimit())
        return Refusal::BelowDownLimit;
    if (most && amount > *most)
        return isBuy ? Refusal::BeyondBalance : Refusal::BeyondHolding;
    return Refusal::None;
}

QString OrderTicket::RefusalKey(Refusal refusal)
{
    switch (refusal) {
    case Refusal::AboveUpLimit:
        return QStringLiteral("Form.CreateOrder.AboveUpLimit");
    case Refusal::BelowDownLimit:
        return QStringLiteral("Form.CreateOrder.BelowDownLimit");
    case Refusal::BeyondBalance:
        return QStringLiteral("Form.CreateOrder.BeyondBalance");
    case Refusal::BeyondHolding:
        return QStringLiteral("Form.CreateOrder.BeyondHolding");
    case Refusal::None:
        break;
    }
    return {};
}

QString OrderTicket::PriceText(int64_t price)
{
    const int64_t whole = price / 1000;
    const int64_t rest = price % 1000;
    return QStringLiteral("%1%2.%3")
        .arg(price < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(whole))
        .arg(qAbs(rest), 3, 10, QLatin1Char('0'));
}

QString OrderTicket::TimeLeft(int64_t milliseconds)
{
    const int64_t seconds = std::max<int64_t>(0, milliseconds / 1000);
    if (seconds >= 3600)
        return QStringLiteral("%1小时%2分").arg(seconds / 3600).arg(seconds % 3600 / 60);
    if (seconds >= 60)
        return QStringLiteral("%1分%2秒").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1秒").arg(seconds);
}
