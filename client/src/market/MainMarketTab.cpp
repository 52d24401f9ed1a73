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

#include <stdexcept>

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

void MainMarketTab::OnBecameVisible()
{
    FetchData(*board);
}

MainMarketTab::BoardStaticsInfo MainMarketTab::Fetch(int boardCode)
{
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    TopicClient::Num request;
    request.set_value(boardCode);
    return GameEntry::RpcComponent->TopicClient().boardStatistic(request);
}

std::optional<MainMarketTab::Overview> MainMarketTab::FetchOverview(int boardCode)
{
    const GameDataComponent* store = GameEntry::GameData;
    if (boardCode != Market || !store || !store->marketExtension)
        return std::nullopt;
    return GameEntry::RpcComponent->MarketClient().overview({});
}

void MainMarketTab::FetchData(int boardCode)
{
    const BoardStaticsInfo reply = Fetch(boardCode);
    const std::optional<Overview> overview = FetchOverview(boardCode);
    ShowBoard(reply, boardCode);
    ShowOverview(overview);
}

void MainMarketTab::ShowOverview(const std::optional<Overview>& overview)
{
    if (overview)
        movers->Show(*overview);
    else
        movers->Hide();
}

void MainMarketTab::OnBoardSwitch()
{
    const std::optional<int> next = NextBoard(*board);
    if (!next)
        return;
    // The reply comes first, so a failed fetch leaves the name and the figures of one board together.
    const BoardStaticsInfo reply = Fetch(*next);
    const std::optional<Overview> overview = FetchOverview(*next);
    *board = *next;
    buttonBoard.SetLabel(Loc::Translate(BoardLabelKey(*board)));
    ShowBoard(reply, *board);
    ShowOverview(overview);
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
    if (const std::optional<QString> keyword = ListProviders::TakeKeyword(inputSearch))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::StockSearch(*keyword));
}
