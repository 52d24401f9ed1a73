#include "framework/Fsm.h"

#include <cstdlib>
#include <cxxabi.h>

#include "framework/ProcedureBase.h"

namespace fw {

namespace {
// Log lines name procedures as the code does ("ProcedureMenu"), not by their mangled names.
QString Demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return text;
}

QString TypeName(const ProcedureBase* state)
{
    return state ? Demangle(typeid(*state).name()) : QStringLiteral("<none>");
}
} // namespace

Fsm::Fsm() = default;

Fsm::~Fsm()
{
    Shutdown();
}

bool Fsm::AddState(std::unique_ptr<ProcedureBase> state)
{
    if (!state) {
        Log::Error(QStringLiteral("Procedure is invalid."));
        return false;
    }
    const ProcedureBase& added = *state;
    if (GetState(typeid(added))) {
        Log::Error(QStringLiteral("Procedure '%1' is already added.").arg(TypeName(state.get())));
        return false;
    }
    ProcedureBase* raw = state.get();
    m_States.push_back(std::move(state));
    raw->OnInit(*this);
    return true;
}

bool Fsm::Start(std::type_index type)
{
    if (m_Current) {
        Log::Error(QStringLiteral("Procedure machine is already running."));
        return false;
    }
    ProcedureBase* state = GetState(type);
    if (!state) {
        Log::Error(QStringLiteral("Entry procedure '%1' does not exist.").arg(Demangle(type.name())));
        return false;
    }
    m_Current = state;
    m_CurrentTime = 0.0f;
    m_Current->OnEnter(*this);
    return true;
}

ProcedureBase* Fsm::GetState(std::type_index type) const
{
    for (const auto& s : m_States) {
        const ProcedureBase& state = *s;
        if (std::type_index(typeid(state)) == type)
            return s.get();
    }
    return nullptr;
}

std::vector<ProcedureBase*> Fsm::GetAllStates() const
{
    std::vector<ProcedureBase*> states;
    for (const auto& s : m_States)
        states.push_back(s.get());
    return states;
}

void Fsm::Update(float elapse, float realElapse)
{
    if (!m_Current || m_Updating)
        return;
    // A procedure that was just entered gets its first update in the same turn, with no time gone:
    // waiting for the next frame would add a tick per change and nothing is drawn in between anyway.
    // A ring of procedures that keep handing over still yields after one lap of the machine.
    for (std::size_t changes = 0;; ++changes) {
        m_CurrentTime += elapse;
        m_Updating = m_Current;
        m_Current->OnUpdate(*this, elapse, realElapse);
        m_Updating = nullptr;
        if (m_ShutdownDeferred) {
            m_ShutdownDeferred = false;
            Shutdown();
            return;
        }
        if (!ApplyPendingChange() || changes + 1 >= m_States.size())
            return;
        elapse = 0.0f;
        realElapse = 0.0f;
    }
}

void Fsm::RequestChange(const ProcedureBase* from, std::type_index to)
{
    if (!from || from != m_Updating) {
        Log::Error(QStringLiteral("Procedure '%1' can only change state from its own update.").arg(TypeName(from)));
        return;
    }
    ProcedureBase* target = GetState(to);
    if (!target) {
        Log::Error(QStringLiteral("Can not change to procedure '%1' which does not exist.").arg(Demangle(to.name())));
        return;
    }
    m_Pending = target;
}

bool Fsm::ApplyPendingChange()
{
    ProcedureBase* next = m_Pending;
    m_Pending = nullptr;
    if (!next || !m_Current)
        return false;
    ProcedureBase* previous = m_Current;
    previous->OnLeave(*this, false);
    if (m_ChangeObserver)
        m_ChangeObserver(previous, next);
    m_Current = next;
    m_CurrentTime = 0.0f;
    m_Current->OnEnter(*this);
    // OnEnter may have shut the machine down.
    return m_Current != nullptr;
}

void Fsm::Shutdown()
{
    if (m_ShuttingDown)
        return;
    // The state being updated must not be destroyed under its own feet.
    if (m_Updating) {
        m_ShutdownDeferred = true;
        return;
    }
    m_ShuttingDown = true;
    m_Pending = nullptr;
    if (m_Current) {
        ProcedureBase* current = m_Current;
        m_Current = nullptr;
        current->OnLeave(*this, true);
    }
    for (const auto& s : m_States)
        s->OnDestroy(*this);
    m_States.clear();
    m_Data.clear();
    m_CurrentTime = 0.0f;
    m_ShuttingDown = false;
}

} // namespace fw
