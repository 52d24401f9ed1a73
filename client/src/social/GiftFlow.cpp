#include "social/GiftFlow.h"

#include "core/GameEntry.h"
#include "data/AccountChangedEventArgs.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "net/RpcComponent.h"
#include "social/OneInputForm.h"
#include "ui/EventListener.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

QString GiftFlow::Hint(int id, const QString& name)
{
    return QStringLiteral("赠送给 %1 (%2)\n扣除手续费30%").arg(name, NumberUtility::SixDigits(id));
}

void GiftFlow::Open(int id, const QString& name)
{
    OneInputController controller;
    controller.Title = Title;
    controller.Hint = Hint(id, name);
    controller.Label = Label;
    controller.OnInit = [](OneInputForm& form) {
        form.SetContentType(OneInputForm::ContentType::DecimalNumber);
        form.SetPlaceholder(Loc::Translate(QStringLiteral("Form.Gift.Placeholder")));
    };
    controller.OnConfirm = [id](const QString& text, std::function<void()> close) {
        return Confirm(id, text, std::move(close));
    };
    UIExtension::Open<OneInputForm>(GameEntry::UI, std::move(controller));
}

std::optional<int64_t> GiftFlow::Amount(const QString& text)
{
    // "99" fails the range and "100.1234" has too many decimals; "100.5" passes both and becomes
    // 100500 thousandths.
    if (!MoneyUtility::VerifyRange(text, MinAmount, MaxAmount) || !MoneyUtility::VerifyDecimal(text, Decimals))
        return std::nullopt;
    return MoneyUtility::GetLongMoney(text);
}

QCoro::Task<> GiftFlow::Confirm(int id, QString text, std::function<void()> close)
{
    const std::optional<int64_t> amount = Amount(text);
    if (!amount) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->Show(InvalidAmountText);
        co_return;
    }
    AccountClient::GiveMoneyInfo gift;
    gift.set_id(id);
    gift.set_amount(*amount);
    const int code = (co_await RpcComponent::Current().AccountClient().giveMoney(gift)).code();
    // The result is shown either way: "操作成功" is the player's receipt.
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->ShowError(code);
    if (code != 0)
        co_return;
    if (close)
        close();
    // The player's own balance went down by the gift.
    ui::Raise<AccountChangedEventArgs>();
}
