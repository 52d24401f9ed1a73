#include "lists/CommonListForm.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "lists/ListRows.h"
#include "ui/Dispatch.h"

CommonListForm::CommonListForm() : m_Rows(CommonListItem::Roles()) {}

CommonListForm::~CommonListForm() = default;

void CommonListForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    list.SetModel(&m_Rows);
    list.OnRowMade([this](CommonListItem& row, QQuickItem* item) {
        row.OnTap([this, item = QPointer<QQuickItem>(item)] { OnRowTapped(item); });
    });
}

void CommonListForm::OnOpen(const std::shared_ptr<BaseListDataProvider>& input)
{
    provider = input;
    if (!provider) {
        Log::Error(QStringLiteral("CommonListForm was opened without a list provider."));
        m_Rows.Reset();
        SetNoResultHint(true);
        return;
    }
    provider->Init(this);
    title.SetText(provider->GetTitle());
    m_Live.Follow(list.Item(), [this] {
        return LiveRows::InSight(list, m_Rows, [](const ListItemData& row) { return row.StockId; });
    });
    Refresh();
}

void CommonListForm::OnClose(bool isShutdown, std::any userData)
{
    // A provider captures what its screen gave it; it goes with this opening.
    if (provider)
        provider->Init(nullptr);
    provider.reset();
    m_Live.Stop();
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

void CommonListForm::Refresh()
{
    m_Rows.Reset();
    scrollY.Set(0);
    // A failed fetch leaves the hint shown and the form open; the failure is logged.
    if (provider)
        Dispatch::Start("CommonListForm.Refresh",
                        [this, fetching = provider]() -> QCoro::Task<> { co_await Scoped(fetching->Refresh()); });
}

void CommonListForm::OnLive(const LiveChangedEventArgs& changed)
{
    const LiveMarket* live = GameEntry::GameData ? GameEntry::GameData->live.get() : nullptr;
    if (!live || changed.words.isEmpty())
        return;
    LiveRows::Apply(
        m_Rows, changed.words, [](const ListItemData& row) { return row.StockId; },
        [live](ListItemData& row, int32_t word) {
            const LiveMarket::Quote* quote = live->QuoteOf(word);
            if (!quote)
                return false;
            row = ListRows::LiveStock(row, *quote);
            return true;
        });
}

void CommonListForm::AddItem(const ItemData& data)
{
    m_Rows.Append(data);
}

void CommonListForm::SetNoResultHint(bool shown)
{
    noResultHint.SetVisible(shown);
}

void CommonListForm::OnRowTapped(QQuickItem* row)
{
    if (!row)
        return;
    const ListItemData* data = m_Rows.Row(ui::RecyclingListBase::IndexOf(row));
    if (data && data->Action)
        data->Action();
}
