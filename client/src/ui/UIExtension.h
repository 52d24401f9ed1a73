#pragma once

#include "engine/OpacityGroup.h"
#include "engine/Routine.h"
#include "ui/DialogParams.h"
#include "ui/UIFormId.h"

#include <QString>
#include <any>
#include <optional>

#include <QQuickItem>
class UGuiForm;

namespace fw {
class UIComponent;
}

// How screens open and close forms and fade or truncate texts.
class UIExtension
{
  public:
    static constexpr int UIFormPriority = 50;

    // The serial id of the new form, or nothing when there is no table row or a single-instance form
    // of that asset is already loading or open.
    static std::optional<int> OpenUIForm(fw::UIComponent* ui, UIFormId uiFormId, std::any userData = {});
    static std::optional<int> OpenUIForm(fw::UIComponent* ui, int uiFormId, std::any userData = {});
    // The typed opening: the input's type is checked by the compiler against the form's.
    template <class F> static std::optional<int> Open(fw::UIComponent* ui, typename F::InputType input)
    {
        return OpenUIForm(ui, F::Id, std::any(std::move(input)));
    }
    template <class F> static std::optional<int> Open(fw::UIComponent* ui) { return OpenUIForm(ui, F::Id); }

    // While the current procedure uses native dialogs nothing is shown and the confirm action runs at once.
    static void OpenDialog(fw::UIComponent* ui, DialogParams dialogParams);

    static void CloseUIForm(fw::UIComponent* ui, UGuiForm* uiForm);

    // A routine that moves the group's opacity linearly to `alpha` over `duration` seconds.
    static engine::Routine FadeToAlpha(engine::OpacityGroup canvasGroup, float alpha, float duration);

    // Shows as much of `value` as the element's font and rectangle allow, ending with "…" when cut.
    static void SetTextWithEllipsis(QQuickItem* text, const QString& value);
    // The number of characters of `value` that fit in the element, laid out as the element would.
    static int VisibleCharacterCount(QQuickItem* text, const QString& value);
};
