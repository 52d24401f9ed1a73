/*
 * Declares the procedure that fetches the version list. Its callbacks are members filled in once
 * by OnInit and reused on every entry, while the completion flag is reset by OnEnter and read by
 * OnUpdate to leave.
 */
#pragma once

#include "app/ProcedureBase.h"
#include "framework/ResourceComponent.h"

// Updatable mode: downloads the resource version list the version file described.
class ProcedureUpdateVersion : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

  protected:
    void OnInit(fw::ProcedureOwner& owner) override;
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    struct UpdateVersionListCallbacks
    {
        fw::ResourceComponent::UpdateVersionListSuccessCallback success;
        fw::ResourceComponent::UpdateVersionListFailureCallback failure;
    };

    bool m_UpdateVersionComplete = false;
    UpdateVersionListCallbacks m_UpdateVersionListCallbacks;
};
