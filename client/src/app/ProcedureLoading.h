#pragma once

#include "app/ProcedureBase.h"

// The loading scene only leads on to the menu scene.
class ProcedureLoading : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return false; }

  protected:
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;
};
