#pragma once

#include "app/ProcedureBase.h"

// Picks the resource procedures of the build's resource mode.
class ProcedureSplash : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

  protected:
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;
};
