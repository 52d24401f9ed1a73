#pragma once

#include "data/SystemEventId.h"
#include "framework/GameEventArgs.h"

#include <QString>

#include <utility>

// Raised after the player's own order of a word was cancelled (or the server refused to, which also
// means its state moved on): whatever shows that word's book, holding or money, or lists orders, may
// be stale. Orders name their word only by its name, which is unique among live words.
class OrdersChangedEventArgs : public fw::GameEventArgs
{
  public:
    static constexpr int EventId = SystemEventId::OrdersChanged;

    explicit OrdersChangedEventArgs(QString stockName) : stockName(std::move(stockName)) {}
    int Id() const override { return EventId; }

    QString stockName;
};
