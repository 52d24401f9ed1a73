#pragma once

#include <memory>
#include <vector>

namespace fw {
class ProcedureBase;
}

// Every procedure of the application, the entry procedure (ProcedureLaunch) first.
// The shell starts the procedure machine only when this list is not empty.
std::vector<std::unique_ptr<fw::ProcedureBase>> CreateProcedures();
