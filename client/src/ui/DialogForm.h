#pragma once

#include "ui/DialogParams.h"
#include "ui/Elements.h"
#include "ui/Form.h"

#include <array>
#include <optional>

// The standard confirm / cancel / other dialog, one layout per mode.
class DialogForm : public ui::Form<DialogForm, std::optional<DialogParams>>
{
  public:
    static constexpr UIFormId Id = UIFormId::DialogForm;
    static constexpr int ModeCount = 3;

    int DialogMode() const { return m_DialogMode; }
    bool PausedGame() const { return m_PauseGame; }

    void OnConfirmButtonClick();
    void OnCancelButtonClick();
    void OnOtherButtonClick();

  protected:
    void OnOpen(const std::optional<DialogParams>& params) override;
    void OnClose(bool isShutdown, std::any userData) override;

  private:
    // Mode 1 has confirm only, mode 2 adds cancel, mode 3 adds the third button; each layout has its
    // own buttons, and a label is set on all the layouts that have that button.
    void SetLabels(const QString& confirm, const QString& cancel, const QString& other);
    void RunAfterClose(const DialogParams::Action& action);

    ui::Label m_TitleText{this, "Card/Title"};
    ui::Label m_MessageText{this, "Card/Message"};
    std::array<ui::Node, ModeCount> m_ModeObjects{{{this, "Card/Mode1"}, {this, "Card/Mode2"}, {this, "Card/Mode3"}}};
    ui::Button btnConfirm1{this, "Card/Mode1/ConfirmButton", ZISHI_SUBMIT(DialogForm, OnConfirmButtonClick)};
    ui::Button btnConfirm2{this, "Card/Mode2/ConfirmButton", ZISHI_SUBMIT(DialogForm, OnConfirmButtonClick)};
    ui::Button btnCancel2{this, "Card/Mode2/CancelButton", ZISHI_SUBMIT(DialogForm, OnCancelButtonClick)};
    ui::Button btnConfirm3{this, "Card/Mode3/ConfirmButton", ZISHI_SUBMIT(DialogForm, OnConfirmButtonClick)};
    ui::Button btnCancel3{this, "Card/Mode3/CancelButton", ZISHI_SUBMIT(DialogForm, OnCancelButtonClick)};
    ui::Button btnOther3{this, "Card/Mode3/OtherButton", ZISHI_SUBMIT(DialogForm, OnOtherButtonClick)};
    int m_DialogMode = 1;
    bool m_PauseGame = false;
    std::any m_UserData;
    DialogParams::Action m_OnClickConfirm;
    DialogParams::Action m_OnClickCancel;
    DialogParams::Action m_OnClickOther;
};
