#include "market/MainMarketTab.h"

#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "framework/LocalizationComponent.h"
#include "framework/UIComponent.h"
#include "lists/ListProviders.h"
#include "net/RpcComponent.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"


namespace {

constexpr int Collect = int(Constant::BoardTypeEnum::Collect);
constexpr int Prepare = int(Constant::BoardTypeEnum::Prepare);
constexpr int Market = int(Constant::BoardTypeEnum::Market);
constexpr double NumberStringThreshold = 10000.0;
constexpr int NumberStringMaxSegment = 4;

} // namespace

QString MainMarketTab::GetNumberString(int64_t n)
{
    const double value = static_cast<double>(n);
    return NumberUtility::Segmented(value, NumberStringThreshold, NumberStringMaxSegment,
                                    NumberUtility::GeneralText(value));
}

std::optional<int> MainMarketTab::NextBoard(int board)
{
    switch (board) {
    case Market:
        return Prepare;
    case Prepare:
        return Collect;
    case Collect:
        return Market;
    default:
        return std::nullopt;
    }
}

// A code that is no board gets the listed board's key, unlike NextBoard, which answers such a code
// with none.
QString MainMarketTab::BoardLabelKey(int board)
{
    switch (board) {
    case Collect:
        return QStringLiteral("Main.Market.CollectBoard");
    case Prepare:
        return QStringLiteral("Main.Market.PrepareBoard");
    default:
        return QStringLiteral("Main.Market.MarketBoard");
    }
}

QCoro::Task<> MainMarketTab::OnBecameVisible()
{
    return FetchData(*board);
}

QCoro::Task<MainMarketTab::BoardStaticsInfo> MainMarketTab::Fetch(int boardCode) const
{
    TopicClient::Num request;
    request.set_value(boardCode);
    return Scoped(RpcComponent::Current().TopicClient().boardStatistic(request));
}

QCoro::Task<std::optional<MainMarketTab::Overview>> MainMarketTab::FetchOverview(int boardCode) const
{
    const GameDataComponent* store = GameEntry::GameData;
    if (boardCode != Market || !store || !store->marketExtension)
        co_return std::nullopt;
    co_return co_await Scoped(RpcComponent::Current().MarketClient().overview({}));
}

QCoro::Task<> MainMarketTab::FetchData(int boardCode)
{
    // Both go out together; the board shows once both are in.
    auto statistic = Fetch(boardCode);
    auto overview = FetchOverview(boardCode);
    const BoardStaticsInfo reply = co_await std::move(statistic);
    const std::optional<Overview> leaders = co_await std::move(overview);
    ShowBoard(reply, boardCode);
    ShowOverview(leaders);
}

void MainMarketTab::ShowOverview(const std::optional<Overview>& overview)
{
    if (overview)
        movers->Show(*overview);
    else
        movers->Hide();
}

QCoro::Task<> MainMarketTab::OnBoardSwitch()
{
    const std::optional<int> next = NextBoard(*board);
    if (!next)
        co_return;
    // The reply comes first, so a failed fetch leaves the name and the figures of one board together.
    auto fetched = Fetch(*next);
    auto overview = FetchOverview(*next);
    const BoardStaticsInfo reply = co_await std::move(fetched);
    const std::optional<Overview> leaders = co_await std::move(overview);
    *board = *next;
    buttonBoard.SetLabel(Loc::Translate(BoardLabelKey(*board)));
    ShowBoard(reply, *board);
    ShowOverview(leaders);
}

void MainMarketTab::ShowBoard(const BoardStaticsInfo& reply, int boardCode)
{
    const QVariantList args{GetNumberString(reply.count()), GetNumberString(reply.amount()),
                            MoneyUtility::GetString(reply.value())};
    const QString key = QStringLiteral("Common.Board.Statics");
    txtStatics.SetText(GameEntry::Localization ? GameEntry::Localization->GetStringWithArgs(key, args) : key);

    GameDataComponent* store = GameEntry::GameData;
    if (store)
        store->StoreTopicData(reply);

    // Without a word on the board every tile would read nothing left: the sections are still made,
    // but the screen says why the board is empty instead.
    const bool empty = reply.count() == 0;
    if (QQuickItem* root = Root())
        root->setProperty("empty", empty);
    txtEmptyNote.SetText(empty ? Loc::Translate(QStringLiteral("Main.Market.EmptyBoard.%1").arg(boardCode))
                               : QString());

    topicSectionPrefab.Clear(topicListParent);
    if (!store)
        return;
    for (const auto& section : store->firstTopicList)
        if (TopicSectionComponent* copy = topicSectionPrefab.Add(topicListParent))
            copy->Init(*section, boardCode);
}

void MainMarketTab::OnBoardSeeAll()
{
    // The board is read when the list fetches, so a refresh asks for the board shown then.
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm,
                            ListProviders::BoardStocks([cell = board] { return *cell; }));
}

void MainMarketTab::OnSearch()
{
    // No keyword from the input means no list is opened.
    if (const std::optional<QString> keyword = ListProviders::TakeKeyword(inputSearch))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::StockSearch(*keyword));
}
