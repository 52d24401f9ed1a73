#pragma once

#include "lists/BaseListDataProvider.h"
#include "ui/Elements.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The lists of the game, each a provider the opening screen hands to the common list form. Every one
// asks for the first page only and shows the rows in reply order.
class ListProviders
{
  public:
    using Provider = std::shared_ptr<BaseListDataProvider>;

    // Every player by assets (home tab).
    static Provider Ranking();
    // Words found by `keyword`, sent as typed (market tab).
    static Provider StockSearch(const QString& keyword);
    // Every word of the board `board()` names when the list fetches (market tab).
    static Provider BoardStocks(std::function<int()> board);
    // Players found by `keyword` (social tab).
    static Provider UserSearch(const QString& keyword);
    // The player's orders, subscriptions and creator's bonuses (stock tab).
    static Provider MyOrders();
    static Provider MyClaims();
    static Provider MyBonuses();
    // The orders of one word (detail form).
    static Provider StockOrders(int stockId);
    // The topics under `sectionId` that the last board statistic had figures for, from the store.
    static Provider SectionTopics(int sectionId, int board);
    // The words of one topic on `board`.
    static Provider TopicStocks(int board, int topicId);
    // The listed board's leading words of one kind, from the server's overview (market tab).
    enum MoverKind { Gainers, Losers, Turnover };
    static Provider Movers(MoverKind kind);

    // What a search field holds when its button is pressed: an empty one is said with a toast and
    // gives nothing; otherwise the field is cleared and lets the keyboard go, as the results cover it.
    static std::optional<QString> TakeKeyword(ui::Input& field);

    static constexpr int PageSize = 99;
};
