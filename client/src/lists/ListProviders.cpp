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
#include <stdexcept>

namespace {

using Pager = com::brindlecove::grpc::service::Pager;

RpcComponent& Rpc()
{
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    return *GameEntry::RpcComponent;
}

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
// shown without them otherwise.
std::map<int64_t, ListRows::OrderDetail> OrderDetails(int stockId)
{
    std::map<int64_t, ListRows::OrderDetail> details;
    const GameDataComponent* store = GameEntry::GameData;
    if (!store || !store->marketExtension)
        return details;
    try {
        MarketClient::OrderListRequest request;
        request.set_stock_id(stockId);
        request.set_size(FirstPage().size());
        const MarketClient::OrderDetails reply = Rpc().MarketClient().orderDetails(request);
        for (const auto& detail : reply.orders())
            details[detail.order_id()] = ListRows::OrderDetail{detail.time_ms(), detail.filled()};
    } catch (const RpcError& error) {
        Log::Warning(QStringLiteral("Order list: times and fills not shown: %1").arg(QString::fromUtf8(error.what())));
    }
    return details;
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
    return Make("Form.RankingList.Title", [](const BaseListDataProvider::AddItem& add) {
        AddAll(Rpc().AccountClient().getRanking(FirstPage()), &ListRows::User, add);
    });
}

ListProviders::Provider ListProviders::StockSearch(const QString& keyword)
{
    return Make("Form.SearchList.Title", [keyword](const BaseListDataProvider::AddItem& add) {
        Pager pager = FirstPage();
        pager.set_keyword(keyword.toStdString());
        AddAll(Rpc().StockClient().searchStock(pager), &ListRows::Stock, add);
    });
}

ListProviders::Provider ListProviders::BoardStocks(std::function<int()> board)
{
    return Make("Form.StockList.Title", [board = std::move(board)](const BaseListDataProvider::AddItem& add) {
        TopicClient::BoardPager request;
        request.set_board(board ? board() : 0);
        request.set_topic(-1);
        request.mutable_pager();
        AddAll(Rpc().TopicClient().getTopicStock(request), &ListRows::Stock, add);
    });
}

ListProviders::Provider ListProviders::UserSearch(const QString& keyword)
{
    return Make("Form.SearchList.Title", [keyword](const BaseListDataProvider::AddItem& add) {
        Pager pager = FirstPage();
        pager.set_keyword(keyword.toStdString());
        AddAll(Rpc().AccountClient().searchUser(pager), &ListRows::User, add);
    });
}

ListProviders::Provider ListProviders::MyOrders()
{
    return Make("Form.OrderList.Title", [](const BaseListDataProvider::AddItem& add) {
        const OrderClient::OrderPage page = Rpc().OrderClient().listOrder(FirstPage());
        AddOrders(page, OrderDetails(0), false, add);
    });
}

ListProviders::Provider ListProviders::MyClaims()
{
    return Make("Form.ClaimList.Title", [](const BaseListDataProvider::AddItem& add) {
        AddAll(Rpc().AccountClient().myClaim(FirstPage()), &ListRows::Claim, add);
    });
}

ListProviders::Provider ListProviders::MyBonuses()
{
    return Make("Form.BonusList.Title", [](const BaseListDataProvider::AddItem& add) {
        AddAll(Rpc().AccountClient().myBonus(FirstPage()), &ListRows::Bonus, add);
    });
}

ListProviders::Provider ListProviders::StockOrders(int stockId)
{
    return Make("Form.OrderList.Title", [stockId](const BaseListDataProvider::AddItem& add) {
        OrderClient::StockOrderPager request;
        *request.mutable_pager() = FirstPage();
        request.set_stockid(stockId);
        const OrderClient::OrderPage page = Rpc().OrderClient().listStockOrder(request);
        AddOrders(page, OrderDetails(stockId), true, add);
    });
}

ListProviders::Provider ListProviders::SectionTopics(int sectionId, int board)
{
    return Make("Form.TopicList.Title", [sectionId, board](const BaseListDataProvider::AddItem& add) {
        const GameDataComponent* store = GameEntry::GameData;
        if (!store)
            return;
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
    });
}

ListProviders::Provider ListProviders::TopicStocks(int board, int topicId)
{
    return Make("Form.StockList.Title", [board, topicId](const BaseListDataProvider::AddItem& add) {
        TopicClient::BoardPager request;
        request.set_board(board);
        request.set_topic(topicId);
        request.mutable_pager();
        AddAll(Rpc().TopicClient().getTopicStock(request), &ListRows::Stock, add);
    });
}

ListProviders::Provider ListProviders::Movers(MoverKind kind)
{
    const char* title = kind == Gainers  ? "Main.Market.Movers.Gainers"
                        : kind == Losers ? "Main.Market.Movers.Losers"
                                         : "Main.Market.Movers.Turnover";
    return Make(title, [kind](const BaseListDataProvider::AddItem& add) {
        const MarketClient::Overview overview = Rpc().MarketClient().overview({});
        const auto& movers = kind == Gainers  ? overview.gainers()
                             : kind == Losers ? overview.losers()
                                              : overview.turnover();
        for (const auto& mover : movers)
            add(ListRows::Mover(mover, kind == Turnover));
    });
}

std::optional<QString> ListProviders::TakeKeyword(ui::Input& field)
{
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
