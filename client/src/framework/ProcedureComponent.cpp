#include "framework/ProcedureComponent.h"

#include "engine/FrameClock.h"

namespace fw {

ProcedureComponent::ProcedureComponent(QObject* parent) : FrameworkComponent(parent) {}

ProcedureComponent::~ProcedureComponent()
{
    QObject::disconnect(m_Tick);
}

bool ProcedureComponent::Initialize(std::vector<std::unique_ptr<ProcedureBase>> procedures, std::type_index entry)
{
    m_Entry = entry;
    return Initialize(std::move(procedures));
}

bool ProcedureComponent::Initialize(std::vector<std::unique_ptr<ProcedureBase>> procedures)
{
    bool ok = true;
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
    return m_Fsm.Start(*m_Entry);
}

void ProcedureComponent::AttachClock(engine::FrameClock* clock)
{
    QObject::disconnect(m_Tick);
    if (clock)
        m_Tick = connect(clock, &engine::FrameClock::Tick, this, &ProcedureComponent::Update);
}

void ProcedureComponent::Update(float elapse, float realElapse)
{
    m_Fsm.Update(elapse, realElapse);
}

void ProcedureComponent::Shutdown()
{
    QObject::disconnect(m_Tick);
    m_Fsm.Shutdown();
}

} // namespace fw
