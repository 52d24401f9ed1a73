#pragma once

#include <QString>

#include <cstdint>

#include <functional>
#include <optional>

// One row of a list: a main text with a second line below it, a text on the right and what a tap on
// the row does. `trend`, when set, colours the right text rising, falling or unchanged by its sign.
// A row of a word names it (`StockId`) and its price, so the live market's quotes change it in place,
// and a price that moved flashes that way (`Flash`) once each time `FlashSerial` moves on.
// An order's row says more: its side (1 buy, drawn red; 0 sell, green), when it was placed, what of
// it has traded, whether it is the player's own in a list of everyone's, and what a tap on it does.
// A ranked row leads with its `Place` (from 1; 0 for a row that is not ranked). A word's row by
// money traded says its day's `Turnover` in place of its status and market value.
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
    std::optional<int> Side = std::nullopt;
    QString Time = {};
    QString Progress = {};
    bool Own = false;
    QString Hint = {};
    int Place = 0;
    std::optional<int64_t> Turnover = std::nullopt;
};
