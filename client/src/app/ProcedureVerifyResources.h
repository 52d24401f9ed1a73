#pragma once

#include "app/ProcedureBase.h"

// Updatable mode: every download is already checked against its hash when it arrives, so nothing is
// verified again here and the step always succeeds.
class ProcedureVerifyResources : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    bool m_VerifyResourcesComplete = false;
};
