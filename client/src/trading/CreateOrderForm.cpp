#include "trading/CreateOrderForm.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <optional>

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
    m_Balance.reset();
    m_Free.reset();
    m_DayEnd.reset();
    FillLevels();
    inputPrice.SetText(QString());
    inputAmount.SetText(QString());
    // Clearing an input that was empty already changes nothing, so the reset is made here too.
    OnVerify();
    // The price the order would meet; the amount is the player's to choose.
    inputPrice.SetText(OrderTicket::PriceText(OrderTicket::DefaultPrice(data, IsBuy())));
    Dispatch::Start("CreateOrderForm.Load", [this] { return Load(); });
}

QCoro::Task<> CreateOrderForm::Load()
{
    // The two do not wait for each other; the ticket takes both in.
    auto most = LoadMost();
    auto dayEnd = LoadDayEnd();
    co_await std::move(most);
    co_await std::move(dayEnd);
    UpdateTicket();
}

QCoro::Task<> CreateOrderForm::LoadMost()
{
    const GameDataComponent* store = GameEntry::GameData;
    std::optional<RpcError> failed;
    if (IsBuy()) {
        // The balance moves with every order and fill: asked now, the stored one only without an answer.
        try {
            const AccountClient::AccountInfo info =
                co_await Scoped(RpcComponent::Current().AccountClient().getInfo({}));
            m_Balance = info.balance();
        } catch (const RpcError& error) {
            failed = error;
        }
        if (failed)
            Log::Warning(
                QStringLiteral("BuyOrderForm: the balance is not known: %1").arg(QString::fromUtf8(failed->what())));
        if (!m_Balance && store && store->accountInfo)
            m_Balance = store->accountInfo->balance();
        co_return;
    }
    // The detail's holding counts the shares already offered; the extension knows the free ones.
    m_Free = data.myamount();
    if (!GameEntry::RpcComponent || !store || !store->marketExtension)
        co_return;
    try {
        const MarketClient::Positions reply = co_await Scoped(RpcComponent::Current().MarketClient().positions({}));
        m_Free = 0;
        for (const auto& position : reply.positions())
            if (position.stock_id() == data.stock().id())
                m_Free = position.free_amount();
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed) {
        m_Free = data.myamount();
        Log::Warning(
            QStringLiteral("SellOrderForm: the free shares are not known: %1").arg(QString::fromUtf8(failed->what())));
    }
}

QCoro::Task<> CreateOrderForm::LoadDayEnd()
{
    const GameDataComponent* store = GameEntry::GameData;
    if (!GameEntry::RpcComponent || !store || !store->marketExtension)
        co_return;
    std::optional<RpcError> failed;
    try {
        const MarketClient::DayClock clock = co_await Scoped(RpcComponent::Current().MarketClient().dayClock({}));
        // Counted on this device's clock from now, so a clock that differs from the server's does not matter.
        m_DayEnd = QDeadlineTimer(std::max<int64_t>(0, clock.start_ms() + clock.length_ms() - clock.now_ms()));
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed)
        Log::Warning(
            QStringLiteral("%1: the day's end is not known: %2").arg(HostName(), QString::fromUtf8(failed->what())));
}

std::optional<int64_t> CreateOrderForm::Most(int64_t price) const
{
    if (IsBuy())
        return m_Balance ? std::optional<int64_t>(OrderTicket::MaxBuy(*m_Balance, price)) : std::nullopt;
    return m_Free ? std::optional<int64_t>(std::clamp<int64_t>(*m_Free, 0, OrderTicket::MaxAmount)) : std::nullopt;
}

void CreateOrderForm::FillLevels()
{
    const int64_t previousClose = data.stock().price() - data.stock().change();
    int64_t deepest = 1;
    for (const auto* side : {&data.pendingselling(), &data.pendingbuying()})
        for (int i = 0; i < std::min(side->size(), OrderTicket::Levels); ++i)
            deepest = std::max(deepest, side->Get(i).amount());
    const auto fill = [&](const ui::Node& container, const auto& side, bool buySide) {
        levelRow.Clear(container);
        const QString key =
            buySide ? QStringLiteral("Form.StockDetail.BuyLevel") : QStringLiteral("Form.StockDetail.SellLevel");
        // Asks run from the fifth down to the best next to the last price, bids from the best down.
        for (int n = 0; n < OrderTicket::Levels; ++n) {
            const int index = buySide ? n : OrderTicket::Levels - 1 - n;
            const bool shown = index < side.size();
            const int64_t price = shown ? side.Get(index).price() : 0;
            QVariantMap row{
                {QStringLiteral("level"), Loc::Translate(key, {index + 1})},
                {QStringLiteral("price"), shown ? OrderTicket::PriceText(price) : QStringLiteral("--")},
                {QStringLiteral("volume"), shown ? NumberUtility::GetString(side.Get(index).amount()) : QString()},
                {QStringLiteral("trend"), shown ? (price > previousClose) - (price < previousClose) : 0},
                {QStringLiteral("depth"), shown ? double(side.Get(index).amount()) / double(deepest) : 0.0},
                {QStringLiteral("buySide"), buySide},
                {QStringLiteral("empty"), !shown}};
            TicketLevelRow* copy = levelRow.Add(container, row);
            if (copy && shown)
                copy->SetAction([this, price] { inputPrice.SetText(OrderTicket::PriceText(price)); });
        }
    };
    fill(sellLevels, data.pendingselling(), false);
    fill(buyLevels, data.pendingbuying(), true);
    txtLast.SetText(OrderTicket::PriceText(data.stock().price()));
}

std::optional<int64_t> CreateOrderForm::TypedPrice() const
{
    const std::optional<double> price = MoneyUtility::GetDouble(inputPrice.Text());
    if (!price || *price <= 0 || *price > MaxPrice)
        return std::nullopt;
    return int64_t(NumberUtility::RoundHalfToEven(*price * 1000));
}

void CreateOrderForm::StepPrice(int direction)
{
    const int64_t from = TypedPrice().value_or(OrderTicket::DefaultPrice(data, IsBuy()));
    inputPrice.SetText(OrderTicket::PriceText(OrderTicket::Stepped(data, from, direction)));
}

void CreateOrderForm::TakePart(int numerator, int denominator)
{
    const std::optional<int64_t> most = Most(TypedPrice().value_or(OrderTicket::DefaultPrice(data, IsBuy())));
    if (!most || *most <= 0)
        return;
    inputAmount.SetText(QString::number(OrderTicket::Part(*most, numerator, denominator)));
}

void CreateOrderForm::UpdateTicket()
{
    const std::optional<int64_t> typed = TypedPrice();
    const std::optional<int64_t> most = Most(typed.value_or(OrderTicket::DefaultPrice(data, IsBuy())));
    txtMost.SetText(most ? Loc::Translate(IsBuy() ? QStringLiteral("Form.CreateOrder.MostBuy")
                                                  : QStringLiteral("Form.CreateOrder.MostSell"),
                                          {NumberUtility::GetString(*most)})
                         : QString());
    // A price is judged as soon as it reads, the amount once both do.
    const std::optional<int64_t> amount = MoneyUtility::GetLong(inputAmount.Text());
    m_Refusal = OrderTicket::Refusal::None;
    if (typed)
        m_Refusal = OrderTicket::Check(data, IsBuy(), *typed, amount && *amount > 0 ? *amount : 0, most);
    QString warning;
    switch (m_Refusal) {
    case OrderTicket::Refusal::AboveUpLimit:
        warning = Loc::Translate(OrderTicket::RefusalKey(m_Refusal), {MoneyUtility::GetString(data.uplimit())});
        break;
    case OrderTicket::Refusal::BelowDownLimit:
        warning = Loc::Translate(OrderTicket::RefusalKey(m_Refusal), {MoneyUtility::GetString(data.downlimit())});
        break;
    case OrderTicket::Refusal::BeyondBalance:
    case OrderTicket::Refusal::BeyondHolding:
        warning = Loc::Translate(OrderTicket::RefusalKey(m_Refusal), {NumberUtility::GetString(most.value_or(0))});
        break;
    case OrderTicket::Refusal::None:
        break;
    }
    txtWarning.SetText(warning);
    // How long the order would hold, as of this keystroke.
    if (m_DayEnd)
        txtValidity.SetText(Loc::Translate(IsBuy() ? QStringLiteral("Form.BuyOrder.ValidityLeft")
                                                   : QStringLiteral("Form.SellOrder.ValidityLeft"),
                                           {OrderTicket::TimeLeft(m_DayEnd->remainingTime())}));
    // The server decides: a warned order can still be sent, and its answer says why it was refused.
    btnConfirm.SetAvailable(isValid && m_Refusal == OrderTicket::Refusal::None);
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
        UpdateTicket();
        return;
    }
    txtOrderHint.SetText(
        Loc::Translate(IsBuy() ? QStringLiteral("Common.Order.OrderHintBuy") : QStringLiteral("Common.Order.OrderHintSell"),
                  {result.total, result.fee, result.sum}));
    isValid = true;
    dataAmount = result.amount;
    dataPrice = result.price;
    UpdateTicket();
}

QCoro::Task<> CreateOrderForm::OnConfirm()
{
    if (!isValid)
        co_return;
    OrderClient::CreateOrderForm request;
    request.set_stockid(data.stock().id());
    request.set_type(IsBuy() ? 1 : 0);
    request.set_price(dataPrice);
    request.set_amount(dataAmount);
    const OrderClient::Code reply = co_await Scoped(RpcComponent::Current().OrderClient().createOrder(request));
    if (reply.code() != 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowError(reply.code());
        co_return;
    }
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->Show(SubmittedText);
    Close();
}
