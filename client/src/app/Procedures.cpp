/*
 * Builds the list of procedures that Shell gives to the procedure machine. Each one is created
 * here once and owned by the returned vector, which the caller moves on.
 */
#include "app/Procedures.h"

#include "app/ProcedureChangeScene.h"
#include "app/ProcedureCheckResources.h"
#include "app/ProcedureCheckVersion.h"
#include "app/ProcedureInitResources.h"
#include "app/ProcedureLaunch.h"
#include "app/ProcedureLoading.h"
#include "app/ProcedureMain.h"
#include "app/ProcedureMenu.h"
#include "app/ProcedurePreload.h"
#include "app/ProcedureSplash.h"
#include "app/ProcedureUnknownScene.h"
#include "app/ProcedureUpdateResources.h"
#include "app/ProcedureUpdateVersion.h"
#include "app/ProcedureVerifyResources.h"

std::vector<std::unique_ptr<fw::ProcedureBase>> CreateProcedures()
{
    std::vector<std::unique_ptr<fw::ProcedureBase>> procedures;
    // Shell takes the type of the front element as the entry procedure, so putting anything before
    // this line changes where the application starts.
    procedures.push_back(std::make_unique<ProcedureLaunch>());
    procedures.push_back(std::make_unique<ProcedureSplash>());
    procedures.push_back(std::make_unique<ProcedureInitResources>());
    procedures.push_back(std::make_unique<ProcedureCheckVersion>());
    // Transitions name their target by type, as ChangeState<ProcedureVerifyResources> does, so a
    // new procedure has to be added to this list, but its place after the first is not what
    // decides the flow.
    procedures.push_back(std::make_unique<ProcedureUpdateVersion>());
    procedures.push_back(std::make_unique<ProcedureVerifyResources>());
    procedures.push_back(std::make_unique<ProcedureCheckResources>());
    procedures.push_back(std::make_unique<ProcedureUpdateResources>());
    procedures.push_back(std::make_unique<ProcedurePreload>());
    procedures.push_back(std::make_unique<ProcedureChangeScene>());
    procedures.push_back(std::make_unique<ProcedureLoading>());
    procedures.push_back(std::make_unique<ProcedureMenu>());
    procedures.push_back(std::make_unique<ProcedureMain>());
    procedures.push_back(std::make_unique<ProcedureUnknownScene>());
    return procedures;
}
