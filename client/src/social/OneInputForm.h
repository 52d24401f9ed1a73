#pragma once

#include "social/OneInputController.h"
#include "ui/Elements.h"
#include "ui/Form.h"

#include <QPointer>

class QValidator;

// A dialog with one text field: a title, a hint, a label, the input and a confirm button, all driven
// by the controller of the current opening.
class OneInputForm : public ui::Form<OneInputForm, OneInputController>
{
  public:
    static constexpr UIFormId Id = UIFormId::OneInputForm;
    using OneInputController = ::OneInputController;

    enum class ContentType { Standard, DecimalNumber };
    // What the input lets the player type; every opening starts from Standard.
    void SetContentType(ContentType type);

    // The input's grey text while it is empty; every opening starts without one.
    void SetPlaceholder(const QString& text) { input.SetPlaceholder(text); }

    // Runs the controller's confirm action with the input's text (the confirm button's handler).
    QCoro::Task<> OnConfirm();

    QString Text() const { return input.Text(); }
    const OneInputController& Controller() const { return controller; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const OneInputController& input) override;

  private:
    void OnCloseButton() { Close(); }

    ui::Label txtTitle{this, "Card/Title"};
    ui::Label txtHint{this, "Card/Hint"};
    ui::Label txtLabel{this, "Card/Field/Label"};
    ui::Input input{this, "Card/Field/Input"};
    ui::Button button{this, "Card/ConfirmButton", ZISHI_SUBMIT(OneInputForm, OnConfirm)};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(OneInputForm, OnCloseButton)};
    OneInputController controller;
    QPointer<QValidator> m_DecimalValidator;
};
