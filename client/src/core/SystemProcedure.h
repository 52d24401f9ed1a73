#pragma once

#include "framework/ProcedureBase.h"

#include <QCoro/QCoroTask>

// What the screens may ask of the current procedure without knowing the procedure machine's states:
// the login screen starts the game, the main screen leaves it. Procedures that offer neither keep
// the defaults, which do nothing.
class SystemProcedure : public fw::ProcedureBase
{
  public:
    // While true, dialogs are not shown and their confirm action runs at once: the early procedures
    // run before the dialog form exists.
    virtual bool UseNativeDialog() const = 0;

    // The menu: signs in with the stored token; the main scene follows on the next frame.
    virtual QCoro::Task<> StartGame() { co_return; }
    // The main scene: back to the login screen on the next frame.
    virtual void ReturnToLogin() {}

    // The current procedure when it is one of the system's, else null.
    static SystemProcedure* Current();
};
