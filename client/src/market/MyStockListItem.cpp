#include "market/MyStockListItem.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "engine/SignalRelay.h"
#include "trading/StockFigures.h"
#include "ui/Loc.h"
#include "ui/UIExtension.h"
#include "ui/UIFormId.h"

namespace {

using Row = MyStockListItem::Row;

// Before the account is known nobody owns anything: an absent account must not match owner 0.
bool OwnedByPlayer(const MyStockListItem::StockBrief& data)
{
    const GameDataComponent* store = GameEntry::GameData;
    return store && store->accountInfo && store->accountInfo->id() == data.owner();
}

int Sign(int64_t value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// A figure of the position, or what a row without one shows.
template <class Value> auto OfPosition(Value value, QVariant none)
{
    return [value, none](const Row& row) { return row.position ? value(*row.position) : none; };
}

} // namespace

std::vector<MyStockListItem::Model::Role> MyStockListItem::Roles()
{
    using Position = MyStockListItem::Position;
    return {
        {"stockId", [](const Row& row) { return QVariant(row.stock.id()); }},
        {"nameText", [](const Row& row) { return QVariant(QString::fromStdString(row.stock.name())); }},
        {"statusText", [](const Row& row) { return QVariant(LocalizationUtil::GetStockStatus(row.stock.status())); }},
        {"priceText", [](const Row& row) { return QVariant(MoneyUtility::GetString(row.stock.price())); }},
        {"changeText",
         [](const Row& row) { return QVariant(NumberUtility::GetSignedPercentage(row.stock.changepercentage())); }},
        // With a position, the player's own shares and what they are worth, not the whole word's.
        {"valueText",
         [](const Row& row) {
             return QVariant(
                 MoneyUtility::GetString(row.position ? row.position->market_value() : row.stock.marketvalue()));
         }},
        {"amountText", OfPosition(
                           [](const Position& p) {
                               return QVariant(Loc::Translate(QStringLiteral("Main.Stock.Shares"),
                                                              {NumberUtility::GetString(p.amount())}));
                           },
                           QString())},
        {"trend", [](const Row& row) { return QVariant(Sign(row.stock.changepercentage())); }},
        {"owned", [](const Row& row) { return QVariant(OwnedByPlayer(row.stock)); }},
        {"showCost", [](const Row& row) { return QVariant(row.position.has_value()); }},
        {"tall", [](const Row& row) { return QVariant(row.costs || row.position.has_value()); }},
        {"costText",
         OfPosition([](const Position& p) { return QVariant(MoneyUtility::GetString(p.average_cost())); }, QString())},
        {"profitText",
         OfPosition([](const Position& p) { return QVariant(MoneyUtility::GetSignedString(p.profit())); }, QString())},
        {"profitPercentText",
         OfPosition(
             [](const Position& p) {
                 return QVariant(NumberUtility::GetSignedPercentage(NumberUtility::Hundredths(p.profit_percent())));
             },
             QString())},
        {"profitTrend", OfPosition([](const Position& p) { return QVariant(Sign(p.profit())); }, 0)},
        {"flashDirection", [](const Row& row) { return QVariant(row.flash); }},
        {"flashSerial", [](const Row& row) { return QVariant(row.flashSerial); }},
    };
}

MyStockListItem::Row MyStockListItem::Live(Row row, const zishi::ext::v1::Quote& quote)
{
    const int direction = Sign(quote.price() - row.stock.price());
    row.stock.set_price(quote.price());
    row.stock.set_changepercentage(quote.change_percent());
    row.stock.set_marketvalue(quote.market_value());
    row.stock.set_status(quote.status());
    if (row.position)
        row.position = StockFigures::Revalued(*row.position, quote.price());
    if (direction != 0) {
        row.flash = direction;
        ++row.flashSerial;
    }
    return row;
}

QVariantMap MyStockListItem::Values(const StockBrief& data, const Position* position)
{
    const Row row{data, position ? std::optional<Position>(*position) : std::nullopt, position != nullptr};
    QVariantMap values;
    for (const Model::Role& role : Roles())
        values.insert(QString::fromLatin1(role.first), role.second(row));
    return values;
}

void MyStockListItem::OnAttached()
{
    // The view makes the row before it gives it its word and its width, and may give it another word
    // later: the name is fitted each time.
    FitName();
    engine::SignalRelay::Connect(Root(), "nameTextChanged()", [this] { FitName(); });
    engine::SignalRelay::Connect(textName.Item(), "widthChanged()", [this] { FitName(); });
}

void MyStockListItem::FitName()
{
    QQuickItem* row = Root();
    if (!row)
        return;
    const QString name = row->property("nameText").toString();
    if (name.isEmpty() || !textName || textName.Item()->width() <= 0)
        return;
    // Most names fit; measuring is cheap, setting the text again is not.
    if (UIExtension::VisibleCharacterCount(textName.Item(), name) < name.size())
        textName.SetTextWithEllipsis(name);
    else if (textName.Text() != name)
        textName.SetText(name);
}

int MyStockListItem::StockId() const
{
    return Root() ? Root()->property("stockId").toInt() : 0;
}

bool MyStockListItem::IsOwned() const
{
    return Root() && Root()->property("owned").toBool();
}

void MyStockListItem::OnClick()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::StockDetailForm, StockId());
}
