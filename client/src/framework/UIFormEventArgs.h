#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

// What the UI manager puts on the event bus after an open or a close. Subscribe to the EventId of
// the kind you want and cast the args to UIFormEventArgs.
class UIFormEventArgs : public GameEventArgs
{
  public:
    static constexpr int OpenUIFormSuccessEventId = 700;
    static constexpr int OpenUIFormFailureEventId = 701;
    static constexpr int CloseUIFormCompleteEventId = 702;

    explicit UIFormEventArgs(int eventId) : eventId(eventId) {}
    int Id() const override { return eventId; }

    int eventId = 0;
    int serialId = 0;
    QString assetName;
    QString groupName;
    float duration = 0;   // seconds from the request to the open, for a success
    QString errorMessage; // for a failure
    std::any userData;
};

} // namespace fw
