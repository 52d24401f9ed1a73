#pragma once

#include "app/ProcedureBase.h"

// Package mode: the packaged resources are checked once, then preload runs.
class ProcedureInitResources : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    bool m_InitResourcesComplete = false;
};
