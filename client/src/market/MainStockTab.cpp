#include "market/MainStockTab.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "lists/ListProviders.h"
#include "net/AccountClient.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "trading/SetStockForm.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"
#include "ui/UIExtension.h"

#include <QTimer>

#include <optional>

namespace {

const QString WatchedKey = QStringLiteral("Main.Stock.Watched");
const QString HoldingKey = QStringLiteral("Main.Stock.Holding");
const QString NoWatchedKey = QStringLiteral("Main.Stock.NoWatched");
const QString NoHoldingKey = QStringLiteral("Main.Stock.NoHolding");

} // namespace

MainStockTab::MainStockTab() : m_Words(MyStockListItem::Roles()) {}

MainStockTab::~MainStockTab() = default;

void MainStockTab::OnAttached()
{
    stockList.SetModel(&m_Words);
    QQuickItem* root = Root();
    if (!root)
        return;
    QObject::connect(root, &QQuickItem::visibleChanged, root, [this, alive = CurrentOpening()] {
        if (alive.IsCurrent())
            FollowLive();
    });
    // A form opened over the main form hides it; closing that form shows the view again without the
    // tab controller, which would otherwise leave the list as it was before.
    QObject::connect(root, &QQuickItem::visibleChanged, root, [this, alive = CurrentOpening()] {
        if (!alive.IsCurrent() || !HasStarted() || !IsShown())
            return;
        // Showing the view through the tab controller fetches by itself, right after this signal.
        const int seen = m_Fetches;
        QTimer::singleShot(0, Root(), [this, alive, seen] {
            if (alive.IsCurrent() && m_Fetches == seen && IsShown())
                Dispatch::Start("MainStockTab.OnRevealed", [this] { return FetchData(); });
        });
    });
}

QCoro::Task<> MainStockTab::OnBecameVisible()
{
    // Before the fetch, which may fail; the words follow once the rows are made.
    FollowLive();
    return FetchData();
}

void MainStockTab::FollowLive()
{
    QQuickItem* root = Root();
    if (root && root->isVisible() && IsShown())
        m_Live.Follow(stockList.Item(), [this] {
            return LiveRows::InSight(stockList, m_Words,
                                     [](const MyStockListItem::Row& row) { return row.stock.id(); });
        });
    else
        m_Live.Stop();
}

void MainStockTab::OnLive(const LiveChangedEventArgs& changed)
{
    const LiveMarket* live = GameEntry::GameData ? GameEntry::GameData->live.get() : nullptr;
    if (!live || changed.words.isEmpty())
        return;
    LiveRows::Apply(
        m_Words, changed.words, [](const MyStockListItem::Row& row) { return row.stock.id(); },
        [live](MyStockListItem::Row& row, int32_t word) {
            const LiveMarket::Quote* quote = live->QuoteOf(word);
            if (!quote)
                return false;
            row = MyStockListItem::Live(std::move(row), *quote);
            return true;
        });
}

QCoro::Task<MainStockTab::StockBriefPage> MainStockTab::Fetch(bool watched) const
{
    AccountClient& accounts = RpcComponent::Current().AccountClient();
    // An empty pager: the server sends its largest page.
    const AccountClient::Pager pager;
    return Scoped(watched ? accounts.myWatch(pager) : accounts.myHolding(pager));
}

QCoro::Task<MainStockTab::Positions> MainStockTab::FetchPositions(bool watched) const
{
    Positions positions;
    const GameDataComponent* data = GameEntry::GameData;
    if (watched || !data || !data->marketExtension || !GameEntry::RpcComponent)
        co_return positions;
    std::optional<RpcError> failed;
    try {
        const MarketClient::Positions reply = co_await Scoped(RpcComponent::Current().MarketClient().positions({}));
        for (const Position& position : reply.positions())
            positions.insert(position.stock_id(), position);
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed)
        Log::Warning(QStringLiteral("MainStockTab: the held words' costs are not shown: %1")
                         .arg(QString::fromUtf8(failed->what())));
    co_return positions;
}

QCoro::Task<> MainStockTab::FetchData()
{
    ++m_Fetches;
    // The list and its costs are asked at once.
    auto pageCall = Fetch(isWatch);
    auto positionsCall = FetchPositions(isWatch);
    StockBriefPage page = co_await std::move(pageCall);
    const Positions positions = co_await std::move(positionsCall);
    Show(std::move(page), positions, false);
}

void MainStockTab::Show(StockBriefPage page, const Positions& positions, bool anew)
{
    textNoStockHint.SetText(Loc::Translate(isWatch ? NoWatchedKey : NoHoldingKey));
    noStockHint.SetVisible(page.content().empty());
    positionsShown.Set(!positions.isEmpty());
    std::vector<MyStockListItem::Row> rows;
    rows.reserve(size_t(page.content_size()));
    for (StockBrief& stock : *page.mutable_content()) {
        const auto found = positions.constFind(stock.id());
        rows.push_back({std::move(stock), found != positions.constEnd() ? std::optional(*found) : std::nullopt,
                        !positions.isEmpty()});
    }
    if (anew) {
        scrollY.Set(0);
        m_Words.Reset(std::move(rows));
    } else {
        m_Words.Update(std::move(rows));
    }
    // The rows in sight exist when this returns, not only at the next frame.
    stockList.Layout();
}

QCoro::Task<> MainStockTab::OnSwitch()
{
    const bool next = !isWatch;
    ++m_Fetches;
    // The other list first: when it can not be had, the switch and its label stay as they were.
    auto pageCall = Fetch(next);
    auto positionsCall = FetchPositions(next);
    StockBriefPage page = co_await std::move(pageCall);
    const Positions positions = co_await std::move(positionsCall);
    isWatch = next;
    buttonSwitch.SetLabel(Loc::Translate(isWatch ? WatchedKey : HoldingKey));
    Show(std::move(page), positions, true);
}

void MainStockTab::OnCreate()
{
    UIExtension::Open<SetStockForm>(GameEntry::UI);
}

void MainStockTab::OnOrder()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::MyOrders());
}

void MainStockTab::OnClaim()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::MyClaims());
}

void MainStockTab::OnBonus()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::MyBonuses());
}
