#pragma once

#include <QCoro/QCoroTask>

// Turns the stored token into a signed-in channel and fills the game data the main screens need.
// Awaited on the main thread: after the sign-in, everything the main form shows first is asked at
// once (the account, the topics, the extension's positions and asset line, which also tell whether
// the server has the extension). A failed call (RpcError) leaves at that step and is not caught here:
// the button's dispatch logs it, the token stays and the player can press start again.
class SessionStart
{
  public:
    // True when the session started. A refused token is toasted and deleted.
    static QCoro::Task<bool> Run();
    // The login screen with a stored token: the connection is made while the player looks at it, so
    // the start press waits for the sign-in only. Nothing is sent.
    static void Prepare();
};
