/*
 * Turns a flat copy of the words' figures into four finished boards and swaps them in together as
 * one read-only snapshot. Publish indexes the topics, sums the open shares under each second-level
 * topic, then runs Build once per board over the same inputs, so the boards agree with one
 * another. All sorting and summing is done before the mutex is taken. A reader that got its
 * pointer from Current keeps an unchanged snapshot for as long as it holds it, whatever is
 * published meanwhile.
 */
#include "game/Boards.h"

#include <algorithm>
#include <map>

namespace {
// Saturates at the 64-bit limits instead of wrapping, so a huge total still sorts as huge and does
// not turn negative.
int64_t Clamp64(__int128 v)
{
    return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

// Running totals of one topic. The price change and the previous value stay in 128 bits until the
// ratio between them has been taken.
struct Figures
{
    int64_t value = 0;
    __int128 diff = 0;
    __int128 prevValue = 0;
    int64_t collecting = 0;
    int64_t preparing = 0;
};

// `open` holds every second-level topic with the shares still open on its words, which every
// board shows whatever its number.
Boards::Board Build(int32_t board, const std::vector<Boards::Word>& words,
                    const std::map<int32_t, Model::Topic>& topics, const std::map<int32_t, Figures>& open)
{
    Boards::Board out;
    // Starting from a copy of the open shares gives a topic its row even when none of its words is
    // on this board.
    std::map<int32_t, Figures> byTopic = open;
    std::vector<const Boards::Word*> onBoard;
    int64_t amount = 0;
    __int128 value = 0;
    for (const Boards::Word& w : words) {
        if (!Model::OnBoard(w.brief.status, board))
            continue;
        // Pointers into the caller's vector keep the sort from moving whole words about; they are
        // valid because that vector outlives this call.
        onBoard.push_back(&w);
        const int64_t mv = w.brief.marketValue;
        value += mv;
        amount += board == Model::ListedBoard ? w.issued : w.subscribed;
        auto f = byTopic.find(w.topicId);
        // A word without a known second-level topic still counts in the board's totals, just in no
        // topic's.
        if (f == byTopic.end())
            continue;
        f->second.value = Clamp64(static_cast<__int128>(f->second.value) + mv);
        if (board == Model::ListedBoard) {
            // The cast comes before the multiplication, so price times shares is worked out in 128
            // bits.
            f->second.diff += static_cast<__int128>(w.brief.price - w.prevClose) * w.issued;
            f->second.prevValue += static_cast<__int128>(w.prevClose) * w.issued;
        }
    }
    // The id breaks ties, which makes the order the same on each refresh although std::sort is not
    // stable.
    std::sort(onBoard.begin(), onBoard.end(), [](const Boards::Word* x, const Boards::Word* y) {
        return x->brief.marketValue != y->brief.marketValue ? x->brief.marketValue > y->brief.marketValue
                                                            : x->brief.id < y->brief.id;
    });

    Results::BoardStatistics& st = out.statistics;
    st.count = static_cast<int32_t>(onBoard.size());
    st.shares = amount;
    st.value = Clamp64(value);
    out.words.reserve(onBoard.size());
    for (size_t i = 0; i < onBoard.size(); ++i) {
        const Boards::Word& w = *onBoard[i];
        out.words.push_back(w.brief);
        if (i < 5)
            st.recommend.push_back(w.brief);
        auto t = topics.find(w.topicId);
        if (t == topics.end())
            continue;
        // Each word on the board was pushed to out.words in this loop, so i is also its position
        // there.
        out.byTopic[w.topicId].push_back(static_cast<uint32_t>(i));
        // A section lists the words of its topics too.
        auto section = topics.find(t->second.parentId);
        if (section != topics.end() && section->second.parentId < 1)
            out.byTopic[section->first].push_back(static_cast<uint32_t>(i));
    }

    // The map yields topics by ascending id, and the stable sort keeps that order among equal
    // figures.
    std::vector<std::pair<int32_t, Figures>> ordered(byTopic.begin(), byTopic.end());
    auto key = [board](const Figures& f) {
        return board == Model::CollectingBoard ? f.collecting : board == Model::PreparingBoard ? f.preparing : f.value;
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const auto& x, const auto& y) { return key(x.second) > key(y.second); });
    st.topics.reserve(ordered.size());
    // The change is in hundredths of a percent: 1000 shares going from 100 to 110 give 10000 *
    // 10000 / 100000 = 1000, or ten percent. A topic with no previous value gets 0, which avoids
    // dividing by zero.
    for (const auto& [id, f] : ordered)
        st.topics.push_back(Results::TopicFigures{id, Clamp64(f.diff),
                                                  f.prevValue > 0 ? Clamp64(f.diff * 10000 / f.prevValue) : 0, f.value,
                                                  f.collecting, f.preparing});
    return out;
}
} // namespace

const Boards::Board& Boards::Snapshot::Of(int32_t board) const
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
    std::lock_guard lock(m_mutex);
    return m_current;
}

void Boards::Publish(const std::vector<Word>& words, const std::vector<Model::Topic>& topicList, uint64_t version)
{
    std::map<int32_t, Model::Topic> topics;
    for (const Model::Topic& t : topicList)
        topics[t.id] = t;
    std::map<int32_t, Figures> open;
    // Indexing creates a zeroed entry, so topics with nothing open are listed too.
    for (const auto& [id, t] : topics)
        if (t.parentId >= 1)
            open[id];
    for (const Word& w : words) {
        auto f = open.find(w.topicId);
        if (f == open.end())
            continue;
        if (w.brief.status == Model::Collecting)
            f->second.collecting += w.restClaim;
        if (w.brief.status == Model::Preparing)
            f->second.preparing += w.restClaim;
    }

    auto next = std::make_shared<Snapshot>();
    next->collecting = Build(Model::CollectingBoard, words, topics, open);
    next->preparing = Build(Model::PreparingBoard, words, topics, open);
    next->listed = Build(Model::ListedBoard, words, topics, open);
    next->none = Build(0, words, topics, open);
    // Set while the snapshot is still private to this thread; after the swap it is shared as
    // const.
    next->version = version;
    std::shared_ptr<const Snapshot> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_current);
        m_current = std::move(next);
    }
    // The old snapshot is freed here, outside the lock, unless a reader still pages through it.
}
