#pragma once

#include <QString>

#include <functional>
#include <optional>

// One row of a list: a main text with a second line below it, a text on the right and what a tap on
// the row does. `trend`, when set, colours the right text rising, falling or unchanged by its sign.
struct ListItemData
{
    QString Main;
    QString Description;
    QString Right;
    std::function<void()> Action;
    std::optional<int> Trend;
};
