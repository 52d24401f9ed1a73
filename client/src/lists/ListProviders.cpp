#include "lists/ListProviders.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "lists/ListRows.h"
#include "net/AccountClient.h"
#include "net/MarketClient.h"
#include "net/OrderClient.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "net/StockClient.h"
#include "net/TopicClient.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

#include <map>
#include <optional>

namespace {

using Pager = com::brindlecove::grpc::service::Pager;

// No caller moves on to the next page, so entries past the ninety-ninth are not asked for.
Pager FirstPage()
{
    Pager pager;
    pager.set_page(0);
    pager.set_size(ListProviders::PageSize);
    return pager;
}

template <class Page, class Row> void AddAll(const Page& page, Row row, const BaseListDataProvider::AddItem& add)
{
    for (const auto& entry : page.content())
        add(row(entry));
}

// When each order of a list was placed and what of it traded, on a server that says; the rows are
// shown without them otherwise. The call goes out at once, beside the list's own.
QCoro::Task<std::map<int64_t, ListRows::OrderDetail>> OrderDetails(int stockId)
{
    std::map<int64_t, ListRows::OrderDetail> details;
    const GameDataComponent* store = GameEntry::GameData;
    if (!store || !store->marketExtension)
        co_return details;
    MarketClient::OrderListRequest request;
    request.set_stock_id(stockId);
    request.set_size(FirstPage().size());
    std::optional<RpcError> failed;
    try {
        const MarketClient::OrderDetails reply = co_await RpcComponent::Current().MarketClient().orderDetails(request);
        for (const auto& detail : reply.orders())
            details[detail.order_id()] = ListRows::OrderDetail{detail.time_ms(), detail.filled()};
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed)
        Log::Warning(
            QStringLiteral("Order list: times and fills not shown: %1").arg(QString::fromUtf8(failed->what())));
    co_return details;
}

void AddOrders(const OrderClient::OrderPage& page, const std::map<int64_t, ListRows::OrderDetail>& details,
               bool markOwn, const BaseListDataProvider::AddItem& add)
{
    for (const auto& order : page.content()) {
        const auto found = details.find(order.id());
        add(ListRows::Order(order, found != details.end() ? std::optional(found->second) : std::nullopt, markOwn));
    }
}

ListProviders::Provider Make(const char* titleKey, BaseListDataProvider::FetchAction action)
{
    return std::make_shared<BaseListDataProvider>(Loc::Translate(QString::fromLatin1(titleKey)), std::move(action));
}

} // namespace

ListProviders::Provider ListProviders::Ranking()
{
    return Make("Form.RankingList.Title", [](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        AddAll(co_await RpcComponent::Current().AccountClient().getRanking(FirstPage()), &ListRows::User, add);
    });
}

ListProviders::Provider ListProviders::StockSearch(const QString& keyword)
{
    return Make("Form.SearchList.Title", [keyword](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        Pager pager = FirstPage();
        pager.set_keyword(keyword.toStdString());
        AddAll(co_await RpcComponent::Current().StockClient().searchStock(pager), &ListRows::Stock, add);
    });
}

ListProviders::Provider ListProviders::BoardStocks(std::function<int()> board)
{
    return Make(
        "Form.StockList.Title", [board = std::move(board)](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
            TopicClient::BoardPager request;
            request.set_board(board ? board() : 0);
            request.set_topic(-1);
            request.mutable_pager();
            AddAll(co_await RpcComponent::Current().TopicClient().getTopicStock(request), &ListRows::Stock, add);
        });
}

ListProviders::Provider ListProviders::UserSearch(const QString& keyword)
{
    return Make("Form.SearchList.Title", [keyword](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        Pager pager = FirstPage();
        pager.set_keyword(keyword.toStdString());
        AddAll(co_await RpcComponent::Current().AccountClient().searchUser(pager), &ListRows::User, add);
    });
}

ListProviders::Provider ListProviders::MyOrders()
{
    return Make("Form.OrderList.Title", [](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        auto list = RpcComponent::Current().OrderClient().listOrder(FirstPage());
        auto details = OrderDetails(0);
        const OrderClient::OrderPage page = co_await std::move(list);
        const std::map<int64_t, ListRows::OrderDetail> known = co_await std::move(details);
        AddOrders(page, known, false, add);
    });
}

ListProviders::Provider ListProviders::MyClaims()
{
    return Make("Form.ClaimList.Title", [](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        AddAll(co_await RpcComponent::Current().AccountClient().myClaim(FirstPage()), &ListRows::Claim, add);
    });
}

ListProviders::Provider ListProviders::MyBonuses()
{
    return Make("Form.BonusList.Title", [](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        AddAll(co_await RpcComponent::Current().AccountClient().myBonus(FirstPage()), &ListRows::Bonus, add);
    });
}

ListProviders::Provider ListProviders::StockOrders(int stockId)
{
    return Make("Form.OrderList.Title", [stockId](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        OrderClient::StockOrderPager request;
        *request.mutable_pager() = FirstPage();
        request.set_stockid(stockId);
        auto list = RpcComponent::Current().OrderClient().listStockOrder(request);
        auto details = OrderDetails(stockId);
        const OrderClient::OrderPage page = co_await std::move(list);
        const std::map<int64_t, ListRows::OrderDetail> known = co_await std::move(details);
        AddOrders(page, known, true, add);
    });
}

ListProviders::Provider ListProviders::SectionTopics(int sectionId, int board)
{
    return Make("Form.TopicList.Title", [sectionId, board](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        const GameDataComponent* store = GameEntry::GameData;
        if (!store)
            co_return;
        // A copy: a row's tap may refill the store's figures while this walk is still going.
        const std::vector<GameDataComponent::TopicMarketData> figures = store->topicDataList;
        for (const GameDataComponent::TopicMarketData& data : figures) {
            const GameDataComponent::TopicInfo* topic = store->FindTopic(data.id());
            if (!topic || topic->parentid() != sectionId)
                continue;
            std::optional<ListItemData> row = ListRows::Topic(data, board);
            if (!row)
                continue;
            const int topicId = data.id();
            row->Action = [board, topicId] {
                UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, TopicStocks(board, topicId));
            };
            add(*row);
        }
        co_return;
    });
}

ListProviders::Provider ListProviders::TopicStocks(int board, int topicId)
{
    return Make("Form.StockList.Title", [board, topicId](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        TopicClient::BoardPager request;
        request.set_board(board);
        request.set_topic(topicId);
        request.mutable_pager();
        AddAll(co_await RpcComponent::Current().TopicClient().getTopicStock(request), &ListRows::Stock, add);
    });
}

ListProviders::Provider ListProviders::Movers(MoverKind kind)
{
    const char* title = kind == Gainers  ? "Main.Market.Movers.Gainers"
                        : kind == Losers ? "Main.Market.Movers.Losers"
                                         : "Main.Market.Movers.Turnover";
    return Make(title, [kind](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        const MarketClient::Overview overview = co_await RpcComponent::Current().MarketClient().overview({});
        const auto& movers =
            kind == Gainers ? overview.gainers() : kind == Losers ? overview.losers() : overview.turnover();
        for (const auto& mover : movers)
            add(ListRows::Mover(mover, kind == Turnover));
    });
}

std::optional<QString> ListProviders::TakeKeyword(ui::Input& field)
{
    // Read before the field is cleared below. Only an empty text is refused; no trimming is done
    // here.
    const QString keyword = field.Text();
    if (keyword.isEmpty()) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowLocalization(QStringLiteral("Common.PleaseInputKeyword"));
        return std::nullopt;
    }
    field.SetText(QString());
    if (QQuickItem* item = field.Item())
        item->setFocus(false);
    return keyword;
}
