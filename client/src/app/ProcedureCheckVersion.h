#pragma once

#include "app/ProcedureBase.h"
#include "app/VersionInfo.h"

#include <memory>

namespace fw {
class GameEventArgs;
}

// Updatable mode: fetches the version file through the web request component and decides whether the
// resource version list must be downloaded.
class ProcedureCheckVersion : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;
    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;

  private:
    void OnWebRequestSuccess(const fw::GameEventArgs& e);
    void OnWebRequestFailure(const fw::GameEventArgs& e);

    bool m_CheckVersionComplete = false;
    bool m_NeedUpdateVersion = false;
    std::unique_ptr<VersionInfo> m_VersionInfo;
    int m_SerialId = 0;
};
