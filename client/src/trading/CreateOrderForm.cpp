#include "trading/CreateOrderForm.h"

#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"
#include "net/RpcComponent.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"

#include <stdexcept>

namespace {

const QString SubmittedText = QStringLiteral("订单提交成功！");

} // namespace

CreateOrderForm::Verification CreateOrderForm::Verify(const QString& priceText, const QString& amountText, bool isBuy)
{
    Verification result;
    if (priceText.isEmpty() || amountText.isEmpty()) {
        result.refusalKey = QStringLiteral("Common.Order.PleaseInput");
        return result;
    }
    if (!MoneyUtility::VerifyRange(priceText, MinPrice, MaxPrice) ||
        !MoneyUtility::VerifyDecimal(priceText, PriceDecimals)) {
        result.refusalKey = QStringLiteral("Common.Order.InvalidPrice");
        return result;
    }
    const std::optional<int64_t> amount = MoneyUtility::GetLong(amountText);
    if (!MoneyUtility::VerifyRange(amountText, MinAmount, MaxAmount) || !amount) {
        result.refusalKey = QStringLiteral("Common.Order.InvalidAmount");
        return result;
    }
    const double price = *MoneyUtility::GetDouble(priceText);
    result.total = NumberUtility::RoundToPoint3(price * double(*amount));
    result.fee = NumberUtility::RoundHalfToEven(result.total) * 0.001;
    // The fee is paid on both sides: on top of the price by the buyer, out of it for the seller.
    result.sum = NumberUtility::RoundToPoint3(isBuy ? result.total + result.fee : result.total - result.fee);
    result.price = int64_t(NumberUtility::RoundHalfToEven(price * 1000));
    result.amount = *amount;
    result.valid = true;
    return result;
}

void CreateOrderForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    inputPrice.OnChanged([this] { OnVerify(); });
    inputAmount.OnChanged([this] { OnVerify(); });
}

void CreateOrderForm::OnOpen(const StockDetail& input)
{
    data = input;
    txtStockName.SetText(QString::fromStdString(data.stock().name()));
    txtStockHint.SetText(
        Loc::Translate(QStringLiteral("Common.Order.StockHint"),
                  {MoneyUtility::GetString(data.stock().price()), MoneyUtility::GetString(data.uplimit()),
                   MoneyUtility::GetString(data.downlimit())}));
    txtOrderHint.SetText(Loc::Translate(QStringLiteral("Common.Order.PleaseInput")));
    inputPrice.SetText(QString());
    inputAmount.SetText(QString());
    // Clearing an input that was empty already changes nothing, so the reset is made here too.
    OnVerify();
}

void CreateOrderForm::OnVerify()
{
    const QString priceText = inputPrice.Text();
    const QString amountText = inputAmount.Text();
    if (!priceText.isEmpty() && !amountText.isEmpty())
        Log::Debug(priceText + QLatin1Char(' ') + amountText);
    const Verification result = Verify(priceText, amountText, IsBuy());
    if (!result.valid) {
        txtOrderHint.SetText(Loc::Translate(result.refusalKey));
        isValid = false;
        return;
    }
    txtOrderHint.SetText(
        Loc::Translate(IsBuy() ? QStringLiteral("Common.Order.OrderHintBuy") : QStringLiteral("Common.Order.OrderHintSell"),
                  {result.total, result.fee, result.sum}));
    isValid = true;
    dataAmount = result.amount;
    dataPrice = result.price;
}

void CreateOrderForm::OnConfirm()
{
    if (!isValid)
        return;
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    OrderClient::CreateOrderForm request;
    request.set_stockid(data.stock().id());
    request.set_type(IsBuy() ? 1 : 0);
    request.set_price(dataPrice);
    request.set_amount(dataAmount);
    const OrderClient::Code reply = GameEntry::RpcComponent->OrderClient().createOrder(request);
    if (reply.code() != 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowError(reply.code());
        return;
    }
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->Show(SubmittedText);
    Close();
}
