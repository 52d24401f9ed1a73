#include "trading/StockDetailForm.h"

#include "ResultCode.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "lists/ListProviders.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "trading/StockFigures.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

#include <QDateTime>
#include <QTimer>

#include <stdexcept>

namespace {

// Shown by OnSell as it stands, not looked up by a key as the other texts are.
const QString NotHoldingText = QStringLiteral("你没有持股该文字！");

void ShowError(int code)
{
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->ShowError(code);
}

} // namespace

StockDetailForm::StockDetailForm() : m_Avatar(std::make_unique<StockAvatar>()) {}

StockDetailForm::~StockDetailForm() = default;

void StockDetailForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    m_Avatar->SetImage(&header->Picture(), QUrl());
}

void StockDetailForm::OnOpen(const int& stockId)
{
    id = stockId;
    // Nothing of a word shown before may stand for this one, whether or not the load succeeds.
    stock.Clear();
    m_Loaded = false;
    m_Owner = false;
    m_Avatar->Release();
    ClearShown();
    scrollY.Set(0);
    if (GameEntry::GameData)
        GameEntry::GameData->live->ShowWord(id);
    Dispatch::Start("StockDetailForm.OnRefresh", [this] { return OnRefresh(); });
}

void StockDetailForm::OnClose(bool isShutdown, std::any userData)
{
    // Only a close frees the picture: the forms this one opens cover it, and it shows again after.
    if (m_Avatar)
        m_Avatar->Release();
    if (GameEntry::GameData)
        GameEntry::GameData->live->HideWord(id);
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

QCoro::Task<> StockDetailForm::OnOrdersChanged(OrdersChangedEventArgs changed)
{
    // Until the word has loaded its name is not known, and there is nothing stale to replace.
    if (m_Loaded && QString::fromStdString(stock.stock().name()) == changed.stockName)
        co_await OnRefresh();
}

void StockDetailForm::OnLive(const LiveChangedEventArgs& changed)
{
    if (m_Loaded && changed.Shows(id))
        ShowLive();
}

void StockDetailForm::ShowLive()
{
    const LiveMarket* live = GameEntry::GameData ? GameEntry::GameData->live.get() : nullptr;
    if (!live)
        return;
    StockInfo& info = *stock.mutable_stock();
    // The flash is the move from the price on screen.
    const int64_t shown = info.price();
    if (const LiveMarket::Quote* q = live->QuoteOf(id)) {
        info.set_price(q->price());
        info.set_change(static_cast<int32_t>(q->change()));
        info.set_changepercentage(q->change_percent());
        info.set_marketvalue(q->market_value());
        info.set_status(q->status());
        info.set_shareholders(q->shareholders());
        stock.set_uplimit(q->up_limit());
        stock.set_downlimit(q->down_limit());
        // The chart's last point is the last price: a trade since the last point adds one.
        auto& points = *stock.mutable_pricelist();
        if (StockFigures::IsTradable(q->status()) && (points.empty() || points.rbegin()->price() != q->price())) {
            auto* point = stock.add_pricelist();
            point->set_price(q->price());
            point->set_time(QDateTime::currentMSecsSinceEpoch());
        }
    }
    if (const LiveMarket::Book* b = live->BookOf(id)) {
        stock.clear_pendingbuying();
        stock.clear_pendingselling();
        for (const auto& level : b->bids()) {
            auto* row = stock.add_pendingbuying();
            row->set_price(level.price());
            row->set_amount(level.amount());
        }
        for (const auto& level : b->asks()) {
            auto* row = stock.add_pendingselling();
            row->set_price(level.price());
            row->set_amount(level.amount());
        }
    }
    if (const LiveMarket::Position* p = live->PositionOf(id)) {
        stock.set_myamount(p->amount());
        if (p->amount() > 0)
            position->Show(StockFigures::Revalued(*p, info.price()));
        else
            position->Hide();
    }
    header->Show(stock);
    quote->Show(stock);
    quote->Flash(StockFigures::Trend(info.price() - shown));
    if (!chart->IsDaily())
        chart->Show(stock);
    book->Show(stock);
}

void StockDetailForm::ClearShown()
{
    header->Clear(id);
    btnManage.SetVisible(false);
    btnIcon.SetInteractable(false);
    quote->Clear();
    position->Hide();
    chart->Clear();
    book->Clear();
    ShowAvailableActions();
    btnWatch.SetLabel(Loc::Translate(QStringLiteral("Form.StockDetail.Watch")));
}

QCoro::Task<> StockDetailForm::OnRefresh()
{
    StockClient::Num request;
    request.set_value(id);
    RpcComponent& rpc = RpcComponent::Current();
    // What the page shows beside the word does not wait for the word: it is asked at the same time.
    auto detail = Scoped(rpc.StockClient().getStock(request));
    std::optional<QCoro::Task<MarketClient::Positions>> positions;
    std::optional<QCoro::Task<MarketClient::DayClock>> day;
    std::optional<QCoro::Task<MarketClient::Candles>> candles;
    if (StockFigures::MarketExtension()) {
        positions = Scoped(rpc.MarketClient().positions({}));
        day = Scoped(rpc.MarketClient().dayClock({}));
        if (chart->IsDaily())
            candles = Scoped(rpc.MarketClient().candles(CandleRequest()));
    }
    StockDetail reply = co_await std::move(detail);
    const std::optional<IntradayChart::Day> today = co_await LoadDay(std::move(day));
    const Opening opening = CurrentOpening();
    stock = std::move(reply);
    m_Loaded = true;
    const StockInfo& info = stock.stock();

    const GameDataComponent* store = GameEntry::GameData;
    m_Owner = store && store->accountInfo && info.ownerid() == store->accountInfo->id();
    btnManage.SetVisible(m_Owner);
    btnIcon.SetInteractable(m_Owner);
    header->Show(stock);
    quote->Show(stock);
    chart->Show(stock, today);
    book->Show(stock);
    UpdateWatchButton();
    ShowAvailableActions();
    co_await FillPosition(std::move(positions));
    if (candles) {
        const MarketClient::Candles daily = co_await std::move(*candles);
        chart->ShowDaily(daily, m_DayLengthMs);
    }

    // The picture comes after the screen is filled: the store's answers never hold the figures back,
    // nor the player's next tap.
    const int word = info.id();
    Dispatch::Start("StockDetailForm.LoadIcon", [this, word, opening]() -> QCoro::Task<> {
        if (opening.IsCurrent() && m_Avatar)
            co_await ScopedInBackground(m_Avatar->LoadIcon(word));
    });
}

QCoro::Task<> StockDetailForm::FillPosition(std::optional<QCoro::Task<MarketClient::Positions>> call)
{
    if (!call) {
        position->Hide();
        co_return;
    }
    MarketClient::Positions reply;
    std::optional<RpcError> failed;
    try {
        reply = co_await std::move(*call);
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed) {
        // The word's own figures are shown already; only the position is missing.
        Log::Warning(
            QStringLiteral("StockDetailForm: the position is not shown: %1").arg(QString::fromUtf8(failed->what())));
        position->Hide();
        co_return;
    }
    position->ShowOf(reply, id);
}

QCoro::Task<std::optional<IntradayChart::Day>>
StockDetailForm::LoadDay(std::optional<QCoro::Task<MarketClient::DayClock>> call)
{
    if (!call)
        co_return std::nullopt;
    MarketClient::DayClock clock;
    std::optional<RpcError> failed;
    try {
        clock = co_await std::move(*call);
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed) {
        // The line then spans the history the word came with.
        Log::Warning(
            QStringLiteral("StockDetailForm: the game day is not known: %1").arg(QString::fromUtf8(failed->what())));
        co_return std::nullopt;
    }
    m_DayLengthMs = clock.length_ms();
    co_return IntradayChart::Day{clock.start_ms(), clock.length_ms()};
}

MarketClient::CandleRequest StockDetailForm::CandleRequest() const
{
    MarketClient::CandleRequest request;
    request.set_stock_id(id);
    request.set_days(CandleDays);
    return request;
}

QCoro::Task<> StockDetailForm::OnDaily()
{
    if (!m_Loaded || !StockFigures::MarketExtension())
        co_return;
    const MarketClient::Candles reply =
        co_await Scoped(RpcComponent::Current().MarketClient().candles(CandleRequest()));
    chart->ShowDaily(reply, m_DayLengthMs);
}

void StockDetailForm::ShowAvailableActions()
{
    // Until the word is in, no action can be done; its tap does nothing yet.
    const int status = m_Loaded ? stock.stock().status() : 0;
    btnBuy.SetAvailable(StockFigures::IsTradable(status));
    btnSell.SetAvailable(StockFigures::IsTradable(status) && stock.myamount() > 0);
    btnClaim.SetAvailable(StockFigures::IsClaimable(status));
}

void StockDetailForm::UpdateWatchButton()
{
    btnWatch.SetLabel(Loc::Translate(stock.iswatch() <= 0 ? QStringLiteral("Form.StockDetail.Watch")
                                                          : QStringLiteral("Form.StockDetail.Unwatch")));
}

bool StockDetailForm::Allows(bool allowed, int refusal) const
{
    if (!m_Loaded)
        return false;
    if (!allowed)
        ShowError(refusal);
    return allowed;
}

void StockDetailForm::OnBuy()
{
    if (Allows(StockFigures::IsTradable(stock.stock().status()), ResultCode::StockNotAvailable))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::BuyOrderForm, stock);
}

void StockDetailForm::OnSell()
{
    if (!Allows(StockFigures::IsTradable(stock.stock().status()), ResultCode::StockNotAvailable))
        return;
    if (stock.myamount() <= 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->Show(NotHoldingText);
        return;
    }
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::SellOrderForm, stock);
}

void StockDetailForm::OnClaim()
{
    if (Allows(StockFigures::IsClaimable(stock.stock().status()), ResultCode::StockNotClaimable))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::ClaimForm, stock);
}

QCoro::Task<> StockDetailForm::OnWatch()
{
    if (!m_Loaded)
        co_return;
    AccountClient::Num request;
    request.set_value(stock.stock().id());
    const bool watching = stock.iswatch() > 0;
    AccountClient& accounts = RpcComponent::Current().AccountClient();
    auto call = watching ? accounts.unWatch(request) : accounts.doWatch(request);
    const AccountClient::Code reply = co_await Scoped(std::move(call));
    if (reply.code() != 0)
        co_return;
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->ShowLocalization(watching ? QStringLiteral("Form.StockDetail.UnwatchSuccess")
                                                           : QStringLiteral("Form.StockDetail.WatchSuccess"));
    stock.set_iswatch(watching ? 0 : 1);
    UpdateWatchButton();
}

void StockDetailForm::OnIcon()
{
    if (m_Loaded && m_Owner)
        m_Avatar->OnIcon(stock.stock().id());
}

void StockDetailForm::OnManage()
{
    if (m_Loaded && m_Owner)
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::SetStockForm, stock.stock());
}

void StockDetailForm::OnOrder()
{
    if (!m_Loaded)
        return;
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::StockOrders(stock.stock().id()));
}
