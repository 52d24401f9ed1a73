#include "social/GiftFlow.h"

#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "net/RpcComponent.h"
#include "social/OneInputForm.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

#include <stdexcept>

QString GiftFlow::Hint(int id, const QString& name)
{
    return QStringLiteral("赠送给 %1 (%2)\n扣除手续费30%").arg(name).arg(id, 6, 10, QLatin1Char('0'));
}

void GiftFlow::Open(int id, const QString& name)
{
    OneInputController controller;
    controller.Title = Title;
    controller.Hint = Hint(id, name);
    controller.Label = Label;
    controller.OnInit = [](OneInputForm& form) { form.SetContentType(OneInputForm::ContentType::DecimalNumber); };
    controller.OnConfirm = [id](const QString& text, const std::function<void()>& close) { Confirm(id, text, close); };
    UIExtension::Open<OneInputForm>(GameEntry::UI, std::move(controller));
}

void GiftFlow::Confirm(int id, const QString& text, const std::function<void()>& close)
{
    const std::optional<int64_t> amount = MoneyUtility::VerifyRange(text, MinAmount, MaxAmount) &&
                                                  MoneyUtility::VerifyDecimal(text, Decimals)
                                              ? MoneyUtility::GetLongMoney(text)
                                              : std::nullopt;
    if (!amount) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->Show(InvalidAmountText);
        return;
    }
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    AccountClient::GiveMoneyInfo gift;
    gift.set_id(id);
    gift.set_amount(*amount);
    const int code = GameEntry::RpcComponent->AccountClient().giveMoney(gift).code();
    // The result is shown either way: "操作成功" is the player's receipt.
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->ShowError(code);
    if (code == 0 && close)
        close();
}
