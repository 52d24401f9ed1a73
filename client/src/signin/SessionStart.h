#pragma once

// Turns the stored token into a signed-in channel and fills the game data the main screens need.
// Blocking, on the main thread. A failed call (RpcError) leaves at that step and is not caught here:
// the button's dispatch logs it, the token stays and the player can press start again.
class SessionStart
{
  public:
    // True when the session started. A refused token is toasted and deleted.
    static bool Run();
};
