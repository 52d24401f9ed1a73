#pragma once

#include <typeindex>

#include "framework/Fsm.h"

namespace fw {

// Base of every procedure: one phase of the application's life, driven by the procedure machine.
class ProcedureBase
{
  public:
    virtual ~ProcedureBase() = default;

    virtual void OnInit(ProcedureOwner& owner) { (void)owner; }
    virtual void OnEnter(ProcedureOwner& owner) { (void)owner; }
    virtual void OnUpdate(ProcedureOwner& owner, float elapse, float realElapse)
    {
        (void)owner;
        (void)elapse;
        (void)realElapse;
    }
    virtual void OnLeave(ProcedureOwner& owner, bool isShutdown)
    {
        (void)owner;
        (void)isShutdown;
    }
    virtual void OnDestroy(ProcedureOwner& owner) { (void)owner; }

    // Whether the procedure looks at something each frame while it is current (a load, the time it
    // has been current). One that only waits for a tap or a message says no: whatever ends its wait
    // asks the machine for a turn, and the frame clock may rest meanwhile.
    virtual bool NeedsFrames() const { return true; }

  protected:
    // Only honoured inside this procedure's own OnUpdate; the change happens right after it returns.
    template <class T> void ChangeState(ProcedureOwner& owner)
    {
        owner.RequestChange(this, std::type_index(typeid(T)));
    }
};

} // namespace fw
