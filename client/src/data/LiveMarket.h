#pragma once

#include "market_ext.pb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class LiveStream;

// The live market as the screens read it, on the main thread. Screens say what they show (the
// open word's page, their rows, the assets); the union goes to the stream as the player's screen.
// What the stream brings is kept here (each word's latest quote, the open word's book and position,
// the assets, the inbox) and announced at most every
// RedrawInterval, so a screen that redraws on these signals redraws at most four times a second
// however busy the market is. The player's own fills, expiries and settled claims are announced at
// once (NoticeAdded) and kept as the local part of the inbox.
class LiveMarket : public QObject
{
    Q_OBJECT

  public:
    using Quote = zishi::ext::v1::Quote;
    using Book = zishi::ext::v1::Book;
    using Position = zishi::ext::v1::Position;
    using Assets = zishi::ext::v1::Assets;
    using Update = zishi::ext::v1::Update;
    using OrderEvent = zishi::ext::v1::OrderEvent;
    using ClaimEvent = zishi::ext::v1::ClaimEvent;

    // What the player was told, newest last.
    struct Notice
    {
        int64_t timeMs = 0;
        QString text;
    };

    static constexpr int RedrawIntervalMs = 250;
    static constexpr int ScreenDelayMs = 100; // rows change many times while a list scrolls
    static constexpr size_t MaxWords = 200;
    static constexpr size_t MaxNotices = 100;

    explicit LiveMarket(QObject* parent = nullptr);

    // The stream the screen goes to and updates come from; null detaches.
    void Attach(LiveStream* stream);
    // A new session: everything known is forgotten, the notices are those kept for `accountId`.
    void Reset(int32_t accountId);
    // Where the notices are kept; <AppDataLocation>/live-notices.json unless set.
    void SetNoticesFile(QString path) { m_NoticesFile = std::move(path); }
    bool IsLive() const { return m_Stream != nullptr; }

    // The word page on screen (one at a time); HideWord leaves another word's page alone.
    void ShowWord(int32_t word);
    void HideWord(int32_t word);
    // The words of an owner's rows on screen; an empty list takes them off.
    void ShowRows(const void* owner, const std::vector<int32_t>& words);
    void ShowAssets(const void* owner, bool shown);
    // The inbox was read up to this server message, and every notice with it.
    void MarkRead(int64_t newestMessageId);

    const Quote* QuoteOf(int32_t word) const;
    const Book* BookOf(int32_t word) const;
    const Position* PositionOf(int32_t word) const;
    const Assets* CurrentAssets() const { return m_Assets ? &*m_Assets : nullptr; }
    // Unread server messages plus unread notices.
    int Unread() const { return m_UnreadMessages + m_UnreadNotices; }
    const std::vector<Notice>& Notices() const { return m_Notices; }

    // What the player sees of an own order's event, or empty when it is not worth telling.
    static QString OrderText(const OrderEvent& order, int64_t filledBefore);
    static QString ClaimText(const ClaimEvent& claim);

    // Applies what the stream read (public for tests that feed it directly).
    void Apply(const Update& update);

  signals:
    void QuotesChanged(const QSet<int32_t>& words);
    void PageChanged(int32_t word);
    void AssetsChanged();
    void InboxChanged(int unread);
    // At once: an own fill, expiry or settled claim, as the player reads it.
    void NoticeAdded(const QString& text);
    // Own orders or claims changed, or some were lost: lists of them are out of date.
    void OwnChanged();

  private:
    void SendScreen();
    void Announce();
    void ScheduleAnnounce();
    void LoadNotices();
    void SaveNotices() const;
    void AddNotice(const QString& text);
    QString NoticesFile() const;

    LiveStream* m_Stream = nullptr;
    int32_t m_Account = 0;
    int32_t m_OpenWord = 0;
    QHash<const void*, std::vector<int32_t>> m_Rows;
    QSet<const void*> m_AssetsShown;
    int64_t m_ReadMessageId = 0;
    QTimer m_ScreenTimer;

    std::unordered_map<int32_t, Quote> m_Quotes;
    std::optional<Book> m_Book;
    std::optional<Position> m_Position;
    std::optional<Assets> m_Assets;
    int m_UnreadMessages = 0;
    int m_UnreadNotices = 0;
    std::unordered_map<int64_t, int64_t> m_Filled; // own orders' filled shares as last heard
    std::vector<Notice> m_Notices;
    QString m_NoticesFile;

    QSet<int32_t> m_DirtyWords;
    bool m_DirtyPage = false, m_DirtyAssets = false, m_DirtyInbox = false;
    QTimer m_AnnounceTimer;
    QElapsedTimer m_SinceAnnounce;
};
