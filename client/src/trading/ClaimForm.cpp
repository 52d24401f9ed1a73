#include "trading/ClaimForm.h"

#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "framework/LocalizationComponent.h"
#include "net/RpcComponent.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"


namespace {

const QString ClaimedText = QStringLiteral("申购成功！");

} // namespace

QString ClaimForm::RestLines(const StockDetail& detail)
{
    return QStringLiteral("\n剩余申购量：%1\n你可以申购：%2").arg(detail.restclaim()).arg(detail.canclaim());
}

void ClaimForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    inputAmount.OnChanged([this] { OnVerify(); });
}

void ClaimForm::OnOpen(const StockDetail& input)
{
    data = input;
    txtStockName.SetText(QString::fromStdString(data.stock().name()));
    txtPrice.SetText(MoneyUtility::GetString(data.stock().price()));
    txtHint.SetText(Loc::Translate(QStringLiteral("Common.Order.PleaseInput")) + RestLines(data));
    // The price the word had at its last load; the server charges the current one when it is not higher.
    dataPrice = data.stock().price();
    inputAmount.SetText(QString());
    // Called directly because clearing an already empty input may raise no change, and isValid
    // would then survive from the previous opening.
    OnVerify();
}

void ClaimForm::OnVerify()
{
    const QString text = inputAmount.Text();
    if (text.isEmpty()) {
        txtHint.SetText(Loc::Translate(QStringLiteral("Common.Order.PleaseInput")) + RestLines(data));
        isValid = false;
        return;
    }
    const std::optional<int64_t> amount = MoneyUtility::GetLong(text);
    if (!MoneyUtility::VerifyRange(text, MinAmount, MaxAmount) || !amount) {
        txtHint.SetText(Loc::Translate(QStringLiteral("Common.Order.InvalidAmount")));
        isValid = false;
        return;
    }
    const double price = MoneyUtility::GetMoneyDecimal(dataPrice);
    const double cost = NumberUtility::RoundToPoint3(price * double(*amount));
    txtHint.SetText(Loc::Translate(QStringLiteral("Common.Claim.Hint"), {qlonglong(*amount), price, cost}));
    dataAmount = *amount;
    isValid = true;
}

QCoro::Task<> ClaimForm::OnConfirm()
{
    if (!isValid)
        co_return;
    StockClient::CreateClaimForm request;
    request.set_stockid(data.stock().id());
    request.set_price(dataPrice);
    request.set_amount(dataAmount);
    const StockClient::Code reply = co_await Scoped(RpcComponent::Current().StockClient().claimStock(request));
    if (reply.code() != 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowError(reply.code());
        co_return;
    }
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->Show(ClaimedText);
    Close();
}
