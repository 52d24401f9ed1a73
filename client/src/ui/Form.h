#pragma once

#include "engine/Log.h"
#include "framework/UIFormLogicRegistry.h"
#include "ui/UGuiForm.h"
#include "ui/UIFormId.h"

#include <QTimer>

#include <any>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace ui {

template <class T> struct IsOptional : std::false_type
{
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type
{
};

// A C++ type's name as written in the code, for log lines.
QString TypeName(const std::type_info& type);

// Base of a form with a typed input. The form names its catalogue id (`static constexpr UIFormId
// Id`), declares its elements as members (ui/Elements.h) and overrides the typed opening:
//
//   class StockDetailForm : public ui::Form<StockDetailForm, int> {
//   public:
//       static constexpr UIFormId Id = UIFormId::StockDetailForm;
//   protected:
//       void OnOpen(const int& stockId) override;
//   private:
//       ui::Label txtName{this, "Info/Name"};
//       ui::Button btnBuy{this, "Bottom/1", ZISHI_HANDLER(StockDetailForm, OnBuy)};
//   };
//
// An opening with user data of another type is an error in the log naming both types, and the form
// closes again at once. With an std::optional input, no user data is an empty optional and a plain
// value is taken as well.
template <class Self, class Input = void> class Form : public UGuiForm
{
  public:
    using InputType = Input;

  protected:
    virtual void OnOpen(const Input& input) = 0;

  private:
    void OnOpen(std::any userData) final
    {
        UGuiForm::OnOpen(userData);
        if (const Input* input = std::any_cast<Input>(&userData)) {
            OnOpen(*input);
            return;
        }
        if constexpr (IsOptional<Input>::value) {
            if (!userData.has_value()) {
                OnOpen(Input{});
                return;
            }
            if (const auto* value = std::any_cast<typename Input::value_type>(&userData)) {
                OnOpen(Input(*value));
                return;
            }
        }
        Log::Error(QStringLiteral("UI form '%1' was opened with %2, wanted %3.")
                       .arg(HostName(), userData.has_value() ? TypeName(userData.type()) : QStringLiteral("no user data"),
                            TypeName(typeid(Input))));
        // Not from inside the manager's open: it closes on the next turn, unless opened again by then.
        QTimer::singleShot(0, [opening = CurrentOpening(), this] {
            if (opening.IsCurrent())
                Close(true);
        });
    }
};

template <class Self> class Form<Self, void> : public UGuiForm
{
  public:
    using InputType = void;

  protected:
    // The user data, if any, is not read.
    virtual void OnOpen() {}

  private:
    void OnOpen(std::any userData) final
    {
        UGuiForm::OnOpen(std::move(userData));
        OnOpen();
    }
};

// Makes the UI manager create `F` for its catalogue entry's asset.
template <class F> void RegisterForm()
{
    fw::UIFormLogicRegistry::Register(UIFormIdName(F::Id), [] { return std::make_unique<F>(); });
}

} // namespace ui
