#include "lists/ListRows.h"

#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "data/OrdersChangedEventArgs.h"
#include "framework/LocalizationComponent.h"
#include "net/RpcComponent.h"
#include "ui/Dispatch.h"
#include "ui/EventListener.h"
#include "ui/InputHold.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

#include <QDateTime>

namespace {

// Compares instead of casting, since a narrowed 64-bit value can lose its sign: 4294967296 gives 1
// here, but would be 0 as a 32-bit int.
int Sign(int64_t value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// The player's own order that still waits, on a server that can cancel: the row offers to cancel it.
bool Cancellable(const com::brindlecove::grpc::service::OrderInfo& order)
{
    const GameDataComponent* data = GameEntry::GameData;
    return data && data->marketExtension && data->accountInfo && order.ownerid() == data->accountInfo->id() &&
           (order.status() == int(Constant::OrderStatus::Open) ||
            order.status() == int(Constant::OrderStatus::PartlyFilled));
}

QCoro::Task<> CancelOrder(int64_t orderId, QString stockName)
{
    MarketClient::OrderRef ref;
    ref.set_order_id(orderId);
    const InputHold::Token hold;
    const int code = (co_await RpcComponent::Current().MarketClient().cancelOrder(ref)).code();
    if (GameEntry::ToastManager) {
        if (code == Constant::Success)
            GameEntry::ToastManager->ShowLocalization(QStringLiteral("Common.List.Order.Cancelled"));
        else
            GameEntry::ToastManager->ShowError(code);
    }
    // Open lists show the order's old status, and a word's page under them the book with the order
    // in it and the money it held.
    ui::Raise<OrdersChangedEventArgs>(stockName);
}

} // namespace

QString ListRows::AssetsText(int64_t assets)
{
    return QStringLiteral("资产") + MoneyUtility::GetString(assets);
}

QString ListRows::WithCurrency(int64_t money)
{
    return MoneyUtility::GetString(money) + Loc::Translate(QStringLiteral("Common.CurrencyName"));
}

ListItemData ListRows::User(const AccountBrief& user)
{
    ListItemData row;
    row.Main = QString::fromStdString(user.name());
    row.Description = QStringLiteral("ID ") + NumberUtility::SixDigits(user.id());
    row.Right = AssetsText(user.assets());
    const int id = user.id();
    row.Action = [id] { UIExtension::OpenUIForm(GameEntry::UI, UIFormId::UserInfoForm, id); };
    return row;
}

ListItemData ListRows::Ranked(const zishi::ext::v1::RankedPlayer& player)
{
    ListItemData row;
    row.Place = player.place();
    row.Main = QString::fromStdString(player.name());
    // The figure the places go by on the right; the share of what the player had beside the assets.
    row.Description = AssetsText(player.assets()) + QStringLiteral("  ") +
                      NumberUtility::GetSignedPercentage(player.growth_percent());
    row.Right = MoneyUtility::GetSignedString(player.growth());
    row.Trend = Sign(player.growth());
    const GameDataComponent* data = GameEntry::GameData;
    row.Own = data && data->accountInfo && data->accountInfo->id() == player.account_id();
    const int id = player.account_id();
    row.Action = [id] { UIExtension::OpenUIForm(GameEntry::UI, UIFormId::UserInfoForm, id); };
    return row;
}

ListItemData ListRows::Stock(const StockBrief& stock)
{
    ListItemData row;
    row.Main = QString::fromStdString(stock.name());
    row.Description = QStringLiteral("%1 %2 %3")
                          .arg(LocalizationUtil::GetStockStatus(stock.status()),
                               NumberUtility::GetSignedPercentage(stock.changepercentage()),
                               MoneyUtility::GetString(stock.marketvalue()));
    row.Right = MoneyUtility::GetString(stock.price());
    row.Trend = Sign(stock.changepercentage());
    const int id = stock.id();
    row.StockId = id;
    row.Price = stock.price();
    row.Action = [id] { UIExtension::OpenUIForm(GameEntry::UI, UIFormId::StockDetailForm, id); };
    return row;
}

QString ListRows::TurnoverText(int32_t changePercent, int64_t turnover)
{
    return Loc::Translate(QStringLiteral("Main.Market.Movers.TurnoverOf"),
                          {NumberUtility::GetSignedPercentage(changePercent), MoneyUtility::GetString(turnover)});
}

ListItemData ListRows::Mover(const zishi::ext::v1::Mover& mover, bool byTurnover)
{
    StockBrief stock;
    stock.set_id(mover.stock_id());
    stock.set_name(mover.name());
    stock.set_price(mover.price());
    stock.set_changepercentage(mover.change_percent());
    stock.set_marketvalue(mover.market_value());
    stock.set_status(mover.status());
    ListItemData row = Stock(stock);
    if (byTurnover) {
        row.Turnover = mover.turnover();
        row.Description = TurnoverText(mover.change_percent(), mover.turnover());
    }
    return row;
}

ListItemData ListRows::LiveStock(const ListItemData& row, const zishi::ext::v1::Quote& quote)
{
    const int direction = quote.price() > row.Price ? 1 : quote.price() < row.Price ? -1 : 0;
    StockBrief stock;
    stock.set_id(row.StockId);
    stock.set_name(row.Main.toStdString());
    stock.set_price(quote.price());
    stock.set_changepercentage(quote.change_percent());
    stock.set_marketvalue(quote.market_value());
    stock.set_status(quote.status());
    ListItemData live = Stock(stock);
    if (row.Turnover) {
        live.Turnover = quote.turnover();
        live.Description = TurnoverText(quote.change_percent(), quote.turnover());
    }
    live.Flash = row.Flash;
    live.FlashSerial = row.FlashSerial;
    if (direction != 0) {
        live.Flash = direction;
        ++live.FlashSerial;
    }
    return live;
}

QString ListRows::OrderTime(int64_t timeMs, const QDateTime& now)
{
    const QDateTime placed = QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
    return placed.toString(placed.date() == now.toLocalTime().date() ? QStringLiteral("HH:mm:ss")
                                                                     : QStringLiteral("MM-dd HH:mm"));
}

ListItemData ListRows::Order(const OrderInfo& order, const std::optional<OrderDetail>& detail, bool markOwn)
{
    ListItemData row;
    row.Main = QString::fromStdString(order.stockname());
    row.Description =
        Loc::Translate(QStringLiteral("Common.List.Order.Info"),
                       {LocalizationUtil::GetOrderType(order.type()), LocalizationUtil::GetOrderStatus(order.status()),
                        MoneyUtility::GetString(order.price()), QString::number(order.amount())});
    row.Right = WithCurrency(order.totalmoney());
    row.Side = order.type() == 1 ? 1 : 0;
    if (detail) {
        if (detail->timeMs > 0)
            row.Time = OrderTime(detail->timeMs, QDateTime::currentDateTime());
        // A part filled is what the status alone does not say.
        if (order.status() == int(Constant::OrderStatus::PartlyFilled) ||
            (order.status() == int(Constant::OrderStatus::Cancelled) && detail->filled > 0) ||
            (order.status() == int(Constant::OrderStatus::Expired) && detail->filled > 0))
            row.Progress =
                Loc::Translate(QStringLiteral("Common.List.Order.Filled"),
                               {NumberUtility::GetString(detail->filled), NumberUtility::GetString(order.amount())});
    }
    const GameDataComponent* data = GameEntry::GameData;
    row.Own = markOwn && data && data->accountInfo && order.ownerid() == data->accountInfo->id();
    if (Cancellable(order)) {
        // The dialog names the order; the hint to tap is the row's alone.
        const QString summary = row.Main + QStringLiteral(" ") + row.Description;
        row.Hint = Loc::Translate(QStringLiteral("Common.List.Order.TapToCancel"));
        const int64_t id = order.id();
        row.Action = [id, summary, word = row.Main] {
            DialogParams params;
            params.Mode = 2;
            params.Title = Loc::Translate(QStringLiteral("Common.List.Order.CancelTitle"));
            params.Message = summary;
            params.OnClickConfirm = [id, word](std::any) {
                Dispatch::Start("ListRows.CancelOrder", [id, word] { return CancelOrder(id, word); });
            };
            UIExtension::OpenDialog(GameEntry::UI, std::move(params));
        };
    }
    return row;
}

ListItemData ListRows::Claim(const StockAttribute& claim)
{
    ListItemData row;
    row.Main = QString::fromStdString(claim.stockname());
    row.Description = Loc::Translate(QStringLiteral("Common.List.Claim.Info"),
                                     {LocalizationUtil::GetClaimType(claim.type()),
                                      MoneyUtility::GetString(claim.price()), QString::number(claim.amount())});
    row.Right = WithCurrency(claim.value());
    return row;
}

ListItemData ListRows::Bonus(const StockAttribute& bonus)
{
    ListItemData row;
    row.Main = QString::fromStdString(bonus.stockname());
    row.Description = Loc::Translate(
        QStringLiteral("Common.List.Bonus.Info"),
        {LocalizationUtil::GetBonusType(bonus.type()), QDateTime::fromMSecsSinceEpoch(bonus.time()).toLocalTime()});
    row.Right = WithCurrency(bonus.value());
    return row;
}

std::optional<ListItemData> ListRows::Topic(const TopicMarketData& data, int board)
{
    const GameDataComponent* store = GameEntry::GameData;
    const GameDataComponent::TopicInfo* topic = store ? store->FindTopic(data.id()) : nullptr;
    if (!topic)
        return std::nullopt;
    ListItemData row;
    row.Main = QString::fromStdString(topic->name());
    const QString claimRest = Loc::Translate(QStringLiteral("Common.Board.ClaimRest"));
    switch (board) {
    case int(Constant::BoardTypeEnum::Collect):
        row.Description = QStringLiteral("%1 %2").arg(claimRest, NumberUtility::GetString(data.collecting()));
        break;
    case int(Constant::BoardTypeEnum::Prepare):
        row.Description = QStringLiteral("%1 %2").arg(claimRest, NumberUtility::GetString(data.preparing()));
        break;
    case int(Constant::BoardTypeEnum::Market):
        row.Description = QStringLiteral("%1 %2").arg(MoneyUtility::GetSignedString(data.diff()),
                                                      NumberUtility::GetSignedPercentage(data.diffpercentage()));
        row.Trend = Sign(data.diff());
        break;
    default:
        break;
    }
    row.Right = MoneyUtility::GetString(data.marketvalue());
    return row;
}
