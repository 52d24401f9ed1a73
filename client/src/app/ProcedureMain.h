#pragma once

#include "app/ProcedureBase.h"
#include "net/RpcEvent.h"

#include <atomic>
#include <memory>

// The signed-in main screen. A channel error or shutdown, reported on the channel's watcher thread,
// sends the player back to the menu scene on the next frame.
class ProcedureMain : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return false; }

    // It waits for a lost channel or a sign-out, each of which asks for a turn.
    bool NeedsFrames() const override { return false; }

    bool IsBack() const { return m_IsBack->load(); }
    // Signing out: back to the login screen on the next turn, as after a lost channel.
    void ReturnToLogin() override;

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;
    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;
    void OnDestroy(fw::ProcedureOwner& owner) override;

  private:
    bool m_IsFirst = true;
    // Shared with the channel handler, which may still run on the watcher thread while this goes away.
    std::shared_ptr<std::atomic<bool>> m_IsBack = std::make_shared<std::atomic<bool>>(false);
    RpcEvent::Token m_ErrorToken = 0;
    RpcEvent::Token m_DisconnectedToken = 0;
};
