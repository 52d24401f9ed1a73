#pragma once

#include "data/SystemEventId.h"
#include "framework/GameEventArgs.h"

// Raised after the player changed their own account on the server: whom they follow (a follow or an
// unfollow) or their money (a gift sent). Screens that show those figures load them again.
class AccountChangedEventArgs : public fw::GameEventArgs
{
  public:
    static constexpr int EventId = SystemEventId::AccountChanged;

    int Id() const override { return EventId; }
};
