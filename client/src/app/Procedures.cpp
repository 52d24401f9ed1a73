#include "app/Procedures.h"

#include "framework/ProcedureBase.h"

std::vector<std::unique_ptr<fw::ProcedureBase>> CreateProcedures()
{
    return {};
}
