#include "framework/ProcedureComponent.h"

#include "engine/FrameClock.h"

namespace fw {

ProcedureComponent::ProcedureComponent(QObject* parent) : FrameworkComponent(parent) {}

ProcedureComponent::~ProcedureComponent()
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
}

bool ProcedureComponent::Initialize(std::vector<std::unique_ptr<ProcedureBase>> procedures, std::type_index entry)
{
    m_Entry = entry;
    return Initialize(std::move(procedures));
}

bool ProcedureComponent::Initialize(std::vector<std::unique_ptr<ProcedureBase>> procedures)
{
    bool ok = true;
    // AddState stands before ok so that the remaining procedures are still added after one is
    // refused; the result is false if any was.
    for (auto& p : procedures)
        ok = m_Fsm.AddState(std::move(p)) && ok;
    return ok;
}

bool ProcedureComponent::StartProcedure()
{
    if (!m_Entry) {
        Log::Error(QStringLiteral("Entry procedure is invalid."));
        return false;
    }
    if (!m_Fsm.Start(*m_Entry))
        return false;
    UpdateDemand();
    RequestUpdate();
    return true;
}

void ProcedureComponent::AttachClock(engine::FrameClock* clock)
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    m_Clock = clock;
    if (!clock)
        return;
    m_Tick = connect(clock, &engine::FrameClock::Tick, this, &ProcedureComponent::Update);
    // A turn is where a procedure whose wait is over moves on without waiting for the next frame.
    m_Turn = connect(clock, &engine::FrameClock::Turn, this, [this] { Update(0.0f, 0.0f); });
    UpdateDemand();
    if (m_Fsm.IsRunning())
        clock->RequestTurn();
}

void ProcedureComponent::Update(float elapse, float realElapse)
{
    m_Fsm.Update(elapse, realElapse);
    UpdateDemand();
}

void ProcedureComponent::UpdateDemand()
{
    const ProcedureBase* current = m_Fsm.CurrentState();
    engine::FrameClock::Keep(m_Demand, m_Clock && current && current->NeedsFrames());
}

void ProcedureComponent::RequestUpdate()
{
    if (m_Clock)
        m_Clock->RequestTurn();
}

void ProcedureComponent::Shutdown()
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    m_Clock = nullptr;
    m_Demand.reset();
    m_Fsm.Shutdown();
}

} // namespace fw
