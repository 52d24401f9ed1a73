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

  protected:
    // Only honoured inside this procedure's own OnUpdate; the change happens right after it returns.
    template <class T> void ChangeState(ProcedureOwner& owner)
    {
        owner.RequestChange(this, std::type_index(typeid(T)));
    }
};

} // namespace fw
