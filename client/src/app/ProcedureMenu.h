#pragma once

#include "app/ProcedureBase.h"

// The login screen. The session start sets isStart; the next frame closes every form and goes to
// the main scene.
class ProcedureMenu : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return false; }
    // It waits for the start button, which asks for a turn.
    bool NeedsFrames() const override { return false; }

    // Signs the stored token in on a new channel and fills the game data; sets isStart on success.
    QCoro::Task<> StartGame() override;

    bool isStart = false;

    // Set ZISHI_EXIT_AT_MENU=1 to quit as soon as the menu is reached (start-up measurements).
    static inline const char* ExitAtMenuVariable = "ZISHI_EXIT_AT_MENU";

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;
};
