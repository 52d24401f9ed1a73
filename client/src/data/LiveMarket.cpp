#include "data/LiveMarket.h"

#include "core/GameEntry.h"
#include "data/LiveChangedEventArgs.h"
#include "data/MoneyUtility.h"
#include "data/OrdersChangedEventArgs.h"
#include "framework/EventComponent.h"
#include "framework/LocalizationComponent.h"
#include "net/LiveStream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString Text(const QString& key, const QString& fallback, const QVariantList& args = {})
{
    if (GameEntry::Localization) {
        const QString text = GameEntry::Localization->GetStringWithArgs(key, args);
        if (!text.isEmpty() && text != key)
            return text;
    }
    QString out = fallback;
    for (int i = 0; i < args.size(); ++i)
        out.replace(QStringLiteral("{%1}").arg(i), args[i].toString());
    return out;
}

int64_t AveragePrice(int64_t traded, int64_t filled)
{
    return filled > 0 ? (traded + filled / 2) / filled : 0;
}

} // namespace

LiveMarket::LiveMarket(QObject* parent) : QObject(parent)
{
    m_ScreenTimer.setSingleShot(true);
    m_AnnounceTimer.setSingleShot(true);
    connect(&m_ScreenTimer, &QTimer::timeout, this, &LiveMarket::SendScreen);
    connect(&m_AnnounceTimer, &QTimer::timeout, this, &LiveMarket::Announce);
}

void LiveMarket::Attach(LiveStream* stream)
{
    if (m_Stream)
        disconnect(m_Stream, nullptr, this, nullptr);
    m_Stream = stream;
    if (!m_Stream)
        return;
    connect(m_Stream, &LiveStream::Updated, this, &LiveMarket::Apply);
    connect(m_Stream, &QObject::destroyed, this, [this] { m_Stream = nullptr; });
    SendScreen();
}

void LiveMarket::Reset(int32_t accountId)
{
    m_Account = accountId;
    m_Quotes.clear();
    m_Book.reset();
    m_Position.reset();
    m_Assets.reset();
    m_UnreadMessages = 0;
    m_Filled.clear();
    m_DirtyWords.clear();
    m_DirtyPage = m_DirtyAssets = m_DirtyInbox = false;
    LoadNotices();
}

void LiveMarket::ShowWord(int32_t word)
{
    if (m_OpenWord == word)
        return;
    m_OpenWord = word;
    m_Book.reset();
    m_Position.reset();
    if (!m_ScreenTimer.isActive())
        m_ScreenTimer.start(ScreenDelayMs);
}

void LiveMarket::HideWord(int32_t word)
{
    if (m_OpenWord == word)
        ShowWord(0);
}

void LiveMarket::ShowRows(const void* owner, const std::vector<int32_t>& words)
{
    auto it = m_Rows.find(owner);
    if (words.empty() ? it == m_Rows.end() : it != m_Rows.end() && *it == words)
        return;
    if (words.empty())
        m_Rows.erase(it);
    else
        m_Rows[owner] = words;
    if (!m_ScreenTimer.isActive())
        m_ScreenTimer.start(ScreenDelayMs);
}

void LiveMarket::ShowAssets(const void* owner, bool shown)
{
    const bool before = !m_AssetsShown.isEmpty();
    if (shown)
        m_AssetsShown.insert(owner);
    else
        m_AssetsShown.remove(owner);
    if (before != !m_AssetsShown.isEmpty() && !m_ScreenTimer.isActive())
        m_ScreenTimer.start(ScreenDelayMs);
}

void LiveMarket::MarkRead(int64_t newestMessageId)
{
    m_ReadMessageId = std::max(m_ReadMessageId, newestMessageId);
    m_UnreadNotices = 0;
    SaveNotices();
    SendScreen();
    m_DirtyInbox = true;
    ScheduleAnnounce();
}

void LiveMarket::SendScreen()
{
    m_ScreenTimer.stop();
    if (!m_Stream)
        return;
    zishi::ext::v1::Screen screen;
    screen.set_open_word(m_OpenWord);
    QSet<int32_t> seen;
    for (const auto& words : m_Rows)
        for (int32_t w : words)
            if (w > 0 && w != m_OpenWord && static_cast<size_t>(seen.size()) < MaxWords && !seen.contains(w)) {
                seen.insert(w);
                screen.add_words(w);
            }
    screen.set_assets(!m_AssetsShown.isEmpty());
    screen.set_read_message_id(m_ReadMessageId);
    m_Stream->Show(screen);
}

const LiveMarket::Quote* LiveMarket::QuoteOf(int32_t word) const
{
    const auto it = m_Quotes.find(word);
    return it == m_Quotes.end() ? nullptr : &it->second;
}

const LiveMarket::Book* LiveMarket::BookOf(int32_t word) const
{
    return m_Book && m_Book->stock_id() == word ? &*m_Book : nullptr;
}

const LiveMarket::Position* LiveMarket::PositionOf(int32_t word) const
{
    return m_Position && m_Position->stock_id() == word ? &*m_Position : nullptr;
}

QString LiveMarket::OrderText(const OrderEvent& o, int64_t filledBefore)
{
    const int status = o.status();
    const bool filled = status == 2, partly = status == 1 && o.filled() > filledBefore, expired = status == 4;
    if (!filled && !partly && !expired)
        return {};
    const QString type = Text(QStringLiteral("Common.Order.Type.%1").arg(o.type() == 1 ? 1 : 0),
                              o.type() == 1 ? QStringLiteral("买入") : QStringLiteral("卖出"));
    static const char* const statuses[] = {"挂单中", "部分成交", "已成交", "已撤销", "已过期"};
    const QString statusText =
        Text(QStringLiteral("Common.Order.Status.%1").arg(status), QString::fromUtf8(statuses[status]));
    const QString amount = o.filled() == o.amount() || o.filled() == 0
                               ? QString::number(o.amount())
                               : QStringLiteral("%1/%2").arg(o.filled()).arg(o.amount());
    // What the fills paid a share, or the order's own price when nothing filled.
    const int64_t price = o.filled() > 0 ? AveragePrice(o.traded(), o.filled()) : o.price();
    return Text(QStringLiteral("Live.OrderNotice"), QStringLiteral("{0} {1} {2}字 @{3} {4}"),
                {type, QString::fromStdString(o.name()), amount, MoneyUtility::GetString(price), statusText});
}

QString LiveMarket::ClaimText(const ClaimEvent& c)
{
    if (c.state() != 1 && c.state() != 2)
        return {};
    const QString state = Text(QStringLiteral("Common.Claim.Type.%1").arg(c.state()),
                               c.state() == 1 ? QStringLiteral("已交割") : QStringLiteral("已退款"));
    return Text(QStringLiteral("Live.ClaimNotice"), QStringLiteral("申购 {0} {1}字 {2}"),
                {QString::fromStdString(c.name()), QString::number(c.amount()), state});
}

void LiveMarket::Apply(const Update& u)
{
    for (const Quote& q : u.quotes()) {
        m_Quotes[q.stock_id()] = q;
        m_DirtyWords.insert(q.stock_id());
        m_DirtyPage = m_DirtyPage || q.stock_id() == m_OpenWord;
    }
    if (u.has_book() && u.book().stock_id() == m_OpenWord) {
        m_Book = u.book();
        m_DirtyPage = true;
    }
    if (u.has_position() && u.position().stock_id() == m_OpenWord) {
        m_Position = u.position();
        m_DirtyPage = true;
    }
    if (u.has_assets()) {
        m_Assets = u.assets();
        m_DirtyAssets = true;
    }
    if (u.has_inbox() && u.inbox().unread() != m_UnreadMessages) {
        m_UnreadMessages = u.inbox().unread();
        m_DirtyInbox = true;
    }
    bool own = u.lost();
    for (const OrderEvent& o : u.orders()) {
        own = true;
        const auto known = m_Filled.find(o.order_id());
        const QString text = OrderText(o, known == m_Filled.end() ? 0 : known->second);
        if (o.status() >= 2)
            m_Filled.erase(o.order_id());
        else
            m_Filled[o.order_id()] = o.filled();
        if (!text.isEmpty())
            AddNotice(text);
        // What lists orders or shows the word's book and holding is out of date, as after a cancel.
        if (o.status() != 0 && GameEntry::Event)
            GameEntry::Event->FireNow(nullptr,
                                      std::make_shared<OrdersChangedEventArgs>(QString::fromStdString(o.name())));
    }
    for (const ClaimEvent& c : u.claims()) {
        own = true;
        if (const QString text = ClaimText(c); !text.isEmpty())
            AddNotice(text);
    }
    if (own)
        emit OwnChanged();
    ScheduleAnnounce();
}

void LiveMarket::ScheduleAnnounce()
{
    if ((!m_DirtyWords.isEmpty() || m_DirtyPage || m_DirtyAssets || m_DirtyInbox) && !m_AnnounceTimer.isActive()) {
        const qint64 since = m_SinceAnnounce.isValid() ? m_SinceAnnounce.elapsed() : RedrawIntervalMs;
        m_AnnounceTimer.start(static_cast<int>(std::max<qint64>(0, RedrawIntervalMs - since)));
    }
}

void LiveMarket::Announce()
{
    m_SinceAnnounce.restart();
    const QSet<int32_t> words = std::exchange(m_DirtyWords, {});
    const bool page = std::exchange(m_DirtyPage, false);
    const bool assets = std::exchange(m_DirtyAssets, false);
    const bool inbox = std::exchange(m_DirtyInbox, false);
    if (!words.isEmpty())
        emit QuotesChanged(words);
    if (page)
        emit PageChanged(m_OpenWord);
    if (assets)
        emit AssetsChanged();
    if (inbox)
        emit InboxChanged(Unread());
    if (GameEntry::Event) {
        auto event = std::make_shared<LiveChangedEventArgs>();
        event->words = words;
        event->page = page ? m_OpenWord : 0;
        event->assets = assets;
        event->inbox = inbox;
        GameEntry::Event->FireNow(nullptr, std::move(event));
    }
}

void LiveMarket::AddNotice(const QString& text)
{
    m_Notices.push_back(Notice{QDateTime::currentMSecsSinceEpoch(), text});
    if (m_Notices.size() > MaxNotices)
        m_Notices.erase(m_Notices.begin());
    m_UnreadNotices = std::min<int>(m_UnreadNotices + 1, static_cast<int>(m_Notices.size()));
    m_DirtyInbox = true;
    SaveNotices();
    emit NoticeAdded(text);
}

QString LiveMarket::NoticesFile() const
{
    // Read when used: the shell settles the data folder after the components are made.
    return m_NoticesFile.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                         QStringLiteral("/live-notices.json")
                                   : m_NoticesFile;
}

void LiveMarket::LoadNotices()
{
    m_Notices.clear();
    m_UnreadNotices = 0;
    m_ReadMessageId = 0;
    QFile file(NoticesFile());
    if (m_Account <= 0 || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject mine =
        QJsonDocument::fromJson(file.readAll()).object().value(QString::number(m_Account)).toObject();
    for (const QJsonValue& v : mine.value(QStringLiteral("notices")).toArray()) {
        const QJsonObject n = v.toObject();
        m_Notices.push_back(Notice{static_cast<int64_t>(n.value(QStringLiteral("time")).toDouble()),
                                   n.value(QStringLiteral("text")).toString()});
    }
    if (m_Notices.size() > MaxNotices)
        m_Notices.erase(m_Notices.begin(), m_Notices.end() - MaxNotices);
    m_UnreadNotices = std::clamp(mine.value(QStringLiteral("unread")).toInt(), 0, static_cast<int>(m_Notices.size()));
    m_ReadMessageId = static_cast<int64_t>(mine.value(QStringLiteral("readMessageId")).toDouble());
}

void LiveMarket::SaveNotices() const
{
    if (m_Account <= 0)
        return;
    QJsonObject all;
    {
        QFile file(NoticesFile());
        if (file.open(QIODevice::ReadOnly))
            all = QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonArray notices;
    for (const Notice& n : m_Notices)
        notices.append(
            QJsonObject{{QStringLiteral("time"), static_cast<double>(n.timeMs)}, {QStringLiteral("text"), n.text}});
    all[QString::number(m_Account)] =
        QJsonObject{{QStringLiteral("notices"), notices},
                    {QStringLiteral("unread"), m_UnreadNotices},
                    {QStringLiteral("readMessageId"), static_cast<double>(m_ReadMessageId)}};
    QDir().mkpath(QFileInfo(NoticesFile()).absolutePath());
    QSaveFile out(NoticesFile());
    // What the player traded is theirs alone, as the preferences are.
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    out.commit();
}
