#include "lists/LiveRows.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"

#include "engine/SignalRelay.h"

#include <QQuickItem>

namespace {

LiveMarket* Live()
{
    return GameEntry::GameData ? GameEntry::GameData->live.get() : nullptr;
}

} // namespace

void LiveRows::Follow(QQuickItem* view, Words words)
{
    Stop();
    m_Words = std::move(words);
    if (view) {
        // The view makes and lets go of rows as it scrolls and as its model changes.
        m_Scrolled = engine::SignalRelay::Connect(view, "contentYChanged()", [this] { Refresh(); });
        m_Counted = engine::SignalRelay::Connect(view, "countChanged()", [this] { Refresh(); });
    }
    Refresh();
}

LiveRows::LiveRows(const void* owner) : m_Owner(owner)
{
    m_Later.setSingleShot(true);
    m_Later.setInterval(50);
    QObject::connect(&m_Later, &QTimer::timeout, [this] { Tell(); });
}

void LiveRows::Refresh()
{
    if (m_Words && !m_Later.isActive())
        m_Later.start();
}

void LiveRows::Tell() const
{
    if (LiveMarket* live = Live(); live && m_Words)
        live->ShowRows(m_Owner, m_Words());
}

void LiveRows::Stop()
{
    delete m_Scrolled.data();
    delete m_Counted.data();
    m_Later.stop();
    if (m_Words)
        if (LiveMarket* live = Live())
            live->ShowRows(m_Owner, {});
    m_Words = nullptr;
}
