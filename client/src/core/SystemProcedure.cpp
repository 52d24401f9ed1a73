/*
 * Finds the running procedure and yields it only when it is a SystemProcedure.
 */
#include "core/SystemProcedure.h"

#include "core/GameEntry.h"
#include "framework/ProcedureComponent.h"

SystemProcedure* SystemProcedure::Current()
{
    if (!GameEntry::Procedure)
        return nullptr;
    return dynamic_cast<SystemProcedure*>(GameEntry::Procedure->CurrentProcedure());
}
