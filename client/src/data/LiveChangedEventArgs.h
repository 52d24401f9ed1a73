#pragma once

#include "data/SystemEventId.h"
#include "framework/GameEventArgs.h"

#include <QSet>

#include <cstdint>

// Raised by the live market, at most four times a second, with what its latest announcement
// changed: the words whose quotes moved (list rows, the stock tab, a page's header), the open word's
// page (book, position), the assets, the inbox's count. A screen that shows one of them reads the
// latest values from GameEntry::GameData->live.
class LiveChangedEventArgs : public fw::GameEventArgs
{
  public:
    static constexpr int EventId = SystemEventId::LiveChanged;

    int Id() const override { return EventId; }

    QSet<int32_t> words;
    int32_t page = 0; // the open word whose book or position changed, or 0
    bool assets = false;
    bool inbox = false;

    bool Shows(int32_t word) const { return word != 0 && (page == word || words.contains(word)); }
};
