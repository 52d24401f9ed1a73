#pragma once

#include "app/ProcedureBase.h"
#include "framework/Language.h"

// The entry procedure: build information, language, resource variant and sound settings.
class ProcedureLaunch : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }

    // The resource variant that goes with a language; languages without their own variant use "zh-cn".
    static QString VariantOf(fw::Language language);

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    static void InitLanguageSettings();
    static void InitCurrentVariant();
    static void InitSoundSettings();
};
