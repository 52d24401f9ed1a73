#pragma once

#include "app/ProcedureBase.h"

// Where a scene id without a procedure of its own (the role scene, anything unconfigured) ends up.
// It does nothing; with the configured scene ids it is never reached.
class ProcedureUnknownScene : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return false; }
};
