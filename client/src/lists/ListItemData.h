#pragma once

#include <QString>

#include <cstdint>

#include <functional>
#include <optional>

// One row of a list: a main text with a second line below it, a text on the right and what a tap on
// the row does. `trend`, when set, colours the right text rising, falling or unchanged by its sign.
// A row of a word names it (`StockId`) and its price, so the live market's quotes change it in place,
// and a price that moved flashes that way (`Flash`) once each time `FlashSerial` moves on.
struct ListItemData
{
    QString Main;
    QString Description;
    QString Right;
    std::function<void()> Action;
    std::optional<int> Trend;
    int32_t StockId = 0;
    int64_t Price = 0;
    int Flash = 0;
    int FlashSerial = 0;
};
