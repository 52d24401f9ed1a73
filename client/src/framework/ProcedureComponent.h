#pragma once

#include "engine/FrameClock.h"

#include <QMetaObject>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include "framework/FrameworkComponent.h"
#include "framework/Fsm.h"
#include "framework/ProcedureBase.h"

namespace fw {

// Owns the procedure machine and drives it once per frame.
class ProcedureComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit ProcedureComponent(QObject* parent = nullptr);
    ~ProcedureComponent() override;

    QString Name() const override { return QStringLiteral("Procedure"); }

    // Adds every procedure (OnInit runs for each). The entry must be one of them.
    bool Initialize(std::vector<std::unique_ptr<ProcedureBase>> procedures, std::type_index entry);
    bool Initialize(std::vector<std::unique_ptr<ProcedureBase>> procedures);
    template <class T> void SetEntry() { m_Entry = std::type_index(typeid(T)); }

    // Enters the entry procedure; with `clock`, each of its ticks becomes one Update.
    bool StartProcedure();
    void AttachClock(engine::FrameClock* clock);

    template <class T> T* GetProcedure() const { return m_Fsm.GetState<T>(); }
    template <class T> bool HasProcedure() const { return m_Fsm.HasState(std::type_index(typeid(T))); }
    ProcedureBase* CurrentProcedure() const { return m_Fsm.CurrentState(); }
    float CurrentProcedureTime() const { return m_Fsm.CurrentStateTime(); }
    ProcedureOwner& Owner() { return m_Fsm; }

    void Update(float elapse, float realElapse);
    // For a procedure whose wait ended outside the machine (a callback, a tap): it runs its next
    // update on the clock's next turn instead of the next frame.
    void RequestUpdate();
    void Shutdown() override;

  private:
    // Frames while the current procedure needs them.
    void UpdateDemand();

    Fsm m_Fsm;
    std::optional<std::type_index> m_Entry;
    QMetaObject::Connection m_Tick;
    QMetaObject::Connection m_Turn;
    engine::FrameClock* m_Clock = nullptr;
    std::optional<engine::FrameClock::Demand> m_Demand;
};

} // namespace fw
