#pragma once

#include "core/SystemProcedure.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fw {
class GameEventArgs;
}

// Base of the system's procedures: the version file's location and event subscriptions that end
// with the procedure.
class ProcedureBase : public SystemProcedure
{
  public:
    // The folder of the version file for this platform, or nothing where no build is published.
    static std::optional<QString> PlatformPath();
    // BuildInfo.CheckVersionUrl with the platform path put in; nothing (logged) when the build info or
    // the platform is missing.
    static std::optional<QString> CheckVersionUrl();

  protected:
    // Event handlers of this procedure; every one is taken back when the procedure is left, so none
    // reaches a procedure that is no longer current.
    template <class Procedure> void Subscribe(int id, void (Procedure::*handler)(const fw::GameEventArgs&))
    {
        auto* self = static_cast<Procedure*>(this);
        AddSubscription(id, [self, handler](const fw::GameEventArgs& e) { (self->*handler)(e); });
    }
    void UnsubscribeAll();
    void AddSubscription(int id, std::function<void(const fw::GameEventArgs&)> handler);

    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;

    // Callbacks handed to the components may arrive after the machine has destroyed this procedure;
    // they hold this weakly and check it before touching the procedure.
    std::weak_ptr<void> AliveToken() const { return m_Alive; }

  private:
    std::vector<std::pair<int, int>> m_Subscriptions; // event id, token
    std::shared_ptr<char> m_Alive = std::make_shared<char>();
};
