#include "market/MainStockTab.h"

#include "core/GameEntry.h"
#include "lists/ListProviders.h"
#include "net/AccountClient.h"
#include "net/RpcComponent.h"
#include "trading/SetStockForm.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"
#include "ui/UIExtension.h"

#include <QTimer>

#include <stdexcept>

namespace {

const QString WatchedKey = QStringLiteral("Main.Stock.Watched");
const QString HoldingKey = QStringLiteral("Main.Stock.Holding");
const QString NoWatchedKey = QStringLiteral("Main.Stock.NoWatched");
const QString NoHoldingKey = QStringLiteral("Main.Stock.NoHolding");

} // namespace

void MainStockTab::OnAttached()
{
    QQuickItem* root = Root();
    if (!root)
        return;
    // A form opened over the main form hides it; closing that form shows the view again without the
    // tab controller, which would otherwise leave the list as it was before.
    QObject::connect(root, &QQuickItem::visibleChanged, root, [this, alive = CurrentOpening()] {
        if (!alive.IsCurrent() || !HasStarted() || !IsShown())
            return;
        // Showing the view through the tab controller fetches by itself, right after this signal.
        const int seen = m_Fetches;
        QTimer::singleShot(0, Root(), [this, alive, seen] {
            if (alive.IsCurrent() && m_Fetches == seen && IsShown())
                Dispatch::Run("MainStockTab.OnRevealed", [this] { OnRevealed(); });
        });
    });
}

void MainStockTab::OnBecameVisible()
{
    FetchData();
}

void MainStockTab::OnRevealed()
{
    FetchData();
}

QList<MyStockListItem*> MainStockTab::Items() const
{
    QList<MyStockListItem*> items;
    for (QQuickItem* copy : stockItemPrefab.Copies(stockListTransform))
        if (MyStockListItem* item = ui::Prefab<MyStockListItem>::Of(copy))
            items.append(item);
    return items;
}

MainStockTab::StockBriefPage MainStockTab::Fetch(bool watched) const
{
    RpcComponent* rpc = GameEntry::RpcComponent;
    if (!rpc)
        throw std::runtime_error("the RPC component is missing");
    // An empty pager: the server sends its largest page.
    const AccountClient::Pager pager;
    return watched ? rpc->AccountClient().myWatch(pager) : rpc->AccountClient().myHolding(pager);
}

void MainStockTab::FetchData()
{
    ++m_Fetches;
    Show(Fetch(isWatch));
}

void MainStockTab::Show(const StockBriefPage& page)
{
    stockItemPrefab.Clear(stockListTransform);
    textNoStockHint.SetText(Loc::Translate(isWatch ? NoWatchedKey : NoHoldingKey));
    noStockHint.SetVisible(page.content().empty());
    for (const StockBrief& stock : page.content())
        AddItem(stock);
}

void MainStockTab::AddItem(const StockBrief& data)
{
    if (MyStockListItem* item = stockItemPrefab.Add(stockListTransform, MyStockListItem::InitialProperties(data)))
        item->Init(data);
}

void MainStockTab::OnSwitch()
{
    const bool next = !isWatch;
    ++m_Fetches;
    // The other list first: when it can not be had, the switch and its label stay as they were.
    const StockBriefPage page = Fetch(next);
    isWatch = next;
    buttonSwitch.SetLabel(Loc::Translate(isWatch ? WatchedKey : HoldingKey));
    if (QQuickItem* view = viewport.Item())
        view->setProperty("contentY", 0);
    Show(page);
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
