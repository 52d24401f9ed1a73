#pragma once

#include "framework/ProcedureBase.h"

#include <QString>

#include <memory>
#include <optional>

// Base of the system's procedures. While a procedure with UseNativeDialog() current, dialogs are not
// shown and their confirm action runs at once: the early procedures run before the dialog form exists.
class ProcedureBase : public fw::ProcedureBase
{
  public:
    virtual bool UseNativeDialog() const = 0;

    // The folder of the version file for this platform, or nothing where no build is published.
    static std::optional<QString> PlatformPath();
    // BuildInfo.CheckVersionUrl with the platform path put in; nothing (logged) when the build info or
    // the platform is missing.
    static std::optional<QString> CheckVersionUrl();

  protected:
    // Callbacks handed to the components may arrive after the machine has destroyed this procedure;
    // they hold this weakly and check it before touching the procedure.
    std::weak_ptr<void> AliveToken() const { return m_Alive; }

  private:
    std::shared_ptr<char> m_Alive = std::make_shared<char>();
};
