#include "game/Boards.h"

#include <algorithm>

namespace {
// Saturates at the 64-bit limits instead of wrapping, so a huge total still sorts as huge and does
// not turn negative.
int64_t Clamp64(__int128 v)
{
    return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

RankIndex::Entry EntryOf(const Boards::Word& w)
{
    return RankIndex::Entry{w.brief.marketValue, w.brief.id};
}

// The overview's orders of a listed word: by its change up, down, and by its turnover.
RankIndex::Entry Gaining(const Boards::Word& w)
{
    return RankIndex::Entry{w.brief.changePercent, w.brief.id};
}
RankIndex::Entry Losing(const Boards::Word& w)
{
    return RankIndex::Entry{-static_cast<int64_t>(w.brief.changePercent), w.brief.id};
}
RankIndex::Entry Trading(const Boards::Word& w)
{
    return RankIndex::Entry{w.turnover, w.brief.id};
}
} // namespace

const Results::BoardStatistics& Boards::Snapshot::Of(int32_t board) const
{
    switch (board) {
    case Model::CollectingBoard:
        return collecting;
    case Model::PreparingBoard:
        return preparing;
    case Model::ListedBoard:
        return listed;
    default:
        return none;
    }
}

// Begins with an empty snapshot, so Current has something to return before the first Publish.
Boards::Boards() : m_current(std::make_shared<Snapshot>()) {}

std::shared_ptr<const Boards::Snapshot> Boards::Current() const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_current;
}

Boards::Board* Boards::BoardOf(int32_t status)
{
    for (Board* b : {&m_collecting, &m_preparing, &m_listed})
        if (Model::OnBoard(status, b->number))
            return b;
    return nullptr;
}

const Boards::Board* Boards::Numbered(int32_t board) const
{
    for (const Board* b : {&m_collecting, &m_preparing, &m_listed})
        if (b->number == board)
            return b;
    return nullptr;
}

std::vector<int32_t> Boards::ListsOf(int32_t topicId) const
{
    std::vector<int32_t> lists;
    auto t = m_topics.find(topicId);
    if (t == m_topics.end())
        return lists;
    lists.push_back(topicId);
    // A section lists the words of its topics too.
    auto section = m_topics.find(t->second.parentId);
    if (section != m_topics.end() && section->second.parentId < 1 && section->first != topicId)
        lists.push_back(section->first);
    return lists;
}

void Boards::Count(const Word& w, int sign)
{
    if (auto o = m_open.find(w.topicId); o != m_open.end()) {
        if (w.brief.status == Model::Collecting)
            o->second.collecting += sign * w.restClaim;
        if (w.brief.status == Model::Preparing)
            o->second.preparing += sign * w.restClaim;
    }
    Board* b = BoardOf(w.brief.status);
    if (!b)
        return;
    const bool listed = b->number == Model::ListedBoard;
    const int64_t mv = w.brief.marketValue;
    b->count += sign;
    b->shares += sign * (listed ? w.issued : w.subscribed);
    if (listed)
        (w.brief.changePercent > 0 ? b->rising : w.brief.changePercent < 0 ? b->falling : b->flat) += sign;
    b->value += sign * static_cast<__int128>(mv);
    auto t = b->topics.find(w.topicId);
    if (t == b->topics.end())
        return;
    t->second.value += sign * static_cast<__int128>(mv);
    if (listed) {
        t->second.diff += sign * static_cast<__int128>(w.brief.price - w.prevClose) * w.issued;
        t->second.prevValue += sign * static_cast<__int128>(w.prevClose) * w.issued;
    }
}

void Boards::Place(const Word& w)
{
    Board* b = BoardOf(w.brief.status);
    if (!b)
        return;
    b->words.Insert(EntryOf(w));
    for (int32_t list : ListsOf(w.topicId))
        b->lists[list].Insert(EntryOf(w));
    if (b->number == Model::ListedBoard) {
        b->gainers.Insert(Gaining(w));
        b->losers.Insert(Losing(w));
        b->turnover.Insert(Trading(w));
    }
    Count(w, 1);
}

void Boards::Unplace(const Word& w)
{
    Board* b = BoardOf(w.brief.status);
    if (!b)
        return;
    b->words.Erase(EntryOf(w));
    for (int32_t list : ListsOf(w.topicId))
        b->lists[list].Erase(EntryOf(w));
    if (b->number == Model::ListedBoard) {
        b->gainers.Erase(Gaining(w));
        b->losers.Erase(Losing(w));
        b->turnover.Erase(Trading(w));
    }
    Count(w, -1);
}

void Boards::Regroup()
{
    m_open.clear();
    for (Board* b : {&m_collecting, &m_preparing, &m_listed}) {
        *b = Board{b->number};
        for (const auto& [id, t] : m_topics)
            if (t.parentId >= 1)
                b->topics[id];
    }
    for (const auto& [id, t] : m_topics)
        if (t.parentId >= 1)
            m_open[id];
    struct Lists
    {
        std::vector<RankIndex::Entry> words, gainers, losers, turnover;
        std::unordered_map<int32_t, std::vector<RankIndex::Entry>> lists;
    };
    std::map<Board*, Lists> entries;
    for (const std::optional<Word>& w : m_words) {
        if (!w)
            continue;
        Count(*w, 1);
        Board* b = BoardOf(w->brief.status);
        if (!b)
            continue;
        Lists& l = entries[b];
        l.words.push_back(EntryOf(*w));
        for (int32_t list : ListsOf(w->topicId))
            l.lists[list].push_back(EntryOf(*w));
        if (b->number == Model::ListedBoard) {
            l.gainers.push_back(Gaining(*w));
            l.losers.push_back(Losing(*w));
            l.turnover.push_back(Trading(*w));
        }
    }
    for (auto& [b, l] : entries) {
        b->words.Assign(std::move(l.words));
        b->gainers.Assign(std::move(l.gainers));
        b->losers.Assign(std::move(l.losers));
        b->turnover.Assign(std::move(l.turnover));
        for (auto& [list, e] : l.lists)
            b->lists[list].Assign(std::move(e));
    }
}

void Boards::Update(const std::vector<Word>& changed, const std::vector<int32_t>& gone,
                    const std::vector<Model::Topic>* topics)
{
    std::unique_lock lock(m_mutex);
    auto slot = [this](int32_t id) -> std::optional<Word>* {
        if (id < 0)
            return nullptr;
        if (static_cast<size_t>(id) >= m_words.size())
            m_words.resize(std::max(static_cast<size_t>(id) + 1, m_words.size() * 2));
        return &m_words[static_cast<size_t>(id)];
    };
    for (int32_t id : gone) {
        std::optional<Word>* w = slot(id);
        if (!w || !*w)
            continue;
        if (!topics)
            Unplace(**w);
        w->reset();
    }
    for (const Word& next : changed) {
        std::optional<Word>* w = slot(next.brief.id);
        if (!w)
            continue;
        if (*w && !topics)
            Unplace(**w);
        *w = next;
        if (!topics)
            Place(next);
    }
    if (topics) {
        m_topics.clear();
        for (const Model::Topic& t : *topics)
            m_topics[t.id] = t;
        Regroup();
    }
    Publish();
}

Results::BoardStatistics Boards::StatisticsOf(const Board* b) const
{
    Results::BoardStatistics st;
    if (b) {
        st.count = b->count;
        st.shares = b->shares;
        st.value = Clamp64(b->value);
        for (const RankIndex::Entry& e : b->words.Range(0, 5))
            st.recommend.push_back(m_words[static_cast<size_t>(e.id)]->brief);
    }
    static const TopicSums nothing;
    st.topics.reserve(m_open.size());
    for (const auto& [id, open] : m_open) {
        const TopicSums& f = b ? b->topics.at(id) : nothing;
        st.topics.push_back(Results::TopicFigures{id, Clamp64(f.diff),
                                                  f.prevValue > 0 ? Clamp64(f.diff * 10000 / f.prevValue) : 0,
                                                  Clamp64(f.value), open.collecting, open.preparing});
    }
    const int32_t board = b ? b->number : 0;
    auto key = [board](const Results::TopicFigures& f) {
        return board == Model::CollectingBoard  ? f.collecting
               : board == Model::PreparingBoard ? f.preparing
                                                : f.marketValue;
    };
    std::stable_sort(st.topics.begin(), st.topics.end(), [&](const auto& x, const auto& y) { return key(x) > key(y); });
    return st;
}

Boards::Overview Boards::OverviewOf(const Board& b) const
{
    Overview o;
    o.rising = b.rising;
    o.falling = b.falling;
    o.flat = b.flat;
    for (auto [index, list] : {std::pair{&b.gainers, &o.gainers}, {&b.losers, &o.losers}, {&b.turnover, &o.turnover}})
        for (const RankIndex::Entry& e : index->Range(0, Overview::Size)) {
            const Word& w = *m_words[static_cast<size_t>(e.id)];
            list->push_back(Mover{w.brief, w.turnover});
        }
    return o;
}

void Boards::Publish()
{
    auto next = std::make_shared<Snapshot>();
    next->collecting = StatisticsOf(&m_collecting);
    next->preparing = StatisticsOf(&m_preparing);
    next->listed = StatisticsOf(&m_listed);
    next->none = StatisticsOf(nullptr);
    next->overview = OverviewOf(m_listed);
    std::shared_ptr<const Snapshot> old;
    {
        std::lock_guard lock(m_snapshotMutex);
        old = std::move(m_current);
        m_current = std::move(next);
    }
    // The old snapshot is freed here, outside the lock, unless a reader still pages through it.
}

std::pair<std::vector<Results::WordBrief>, size_t> Boards::Page(int32_t board, int32_t topic, size_t from,
                                                                size_t count) const
{
    std::shared_lock lock(m_mutex);
    std::vector<Results::WordBrief> out;
    const Board* b = Numbered(board);
    if (!b)
        return {out, 0};
    const RankIndex* list = nullptr;
    if (topic < 0)
        list = &b->words;
    else if (auto l = b->lists.find(topic); topic >= 1 && l != b->lists.end())
        list = &l->second;
    if (!list)
        return {out, 0};
    for (const RankIndex::Entry& e : list->Range(from, count))
        out.push_back(m_words[static_cast<size_t>(e.id)]->brief);
    return {out, list->Size()};
}
