/*
 * Declares the procedure that waits for the resource check and keeps its result until the next
 * update.
 */
#pragma once

#include "app/ProcedureBase.h"

#include <QtGlobal>

// Updatable mode: compares the local resources with the version list.
class ProcedureCheckResources : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    bool m_CheckResourcesComplete = false;
    bool m_NeedUpdateResources = false;
    int m_UpdateResourceCount = 0;
    // 64 bits wide, since a total above 2147483647 bytes would not fit an int.
    qint64 m_UpdateResourceTotalCompressedLength = 0;
};
