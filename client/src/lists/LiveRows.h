#pragma once

#include "ui/RecyclingList.h"
#include "ui/RowModel.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class QQuickItem;

// Keeps the word rows of a recycling list live: the live market hears which words the rows in
// sight show (again as the list scrolls or changes), and an announcement of moved quotes changes
// those rows in place, each from its word's latest quote.
class LiveRows
{
  public:
    using Words = std::function<std::vector<int32_t>()>;

    explicit LiveRows(const void* owner);
    LiveRows(const LiveRows&) = delete;
    LiveRows& operator=(const LiveRows&) = delete;
    ~LiveRows() { Stop(); }

    // Follows `view`, whose rows in sight show `words()`, until Stop.
    void Follow(QQuickItem* view, Words words);
    // Tells the live market the words in sight, once the view has laid its rows out.
    void Refresh();
    // No rows of this owner are on screen any more.
    void Stop();

    // The words of the rows `view` has made, by `wordOf` of their model rows (0 for a row of none).
    template <class T, class WordOf>
    static std::vector<int32_t> InSight(const ui::RecyclingListBase& view, const ui::RowModel<T>& model, WordOf wordOf)
    {
        std::vector<int32_t> words;
        for (QQuickItem* item : view.RowItems())
            if (const T* row = model.Row(ui::RecyclingListBase::IndexOf(item)))
                if (const int32_t word = wordOf(*row); word > 0)
                    words.push_back(word);
        return words;
    }
    // Every model row whose word moved is changed in place by `update` (which returns false to keep
    // a row as it was).
    template <class T, class WordOf, class Update>
    static void Apply(ui::RowModel<T>& model, const QSet<int32_t>& moved, WordOf wordOf, Update update)
    {
        for (int i = 0; i < model.Count(); ++i) {
            const int32_t word = wordOf(*model.Row(i));
            if (word <= 0 || !moved.contains(word))
                continue;
            T row = *model.Row(i);
            if (update(row, word))
                model.SetRow(i, std::move(row));
        }
    }

  private:
    const void* m_Owner;
    Words m_Words;
    void Tell() const;

    // The relays live as long as the view; Stop deletes them when the view outlives the owner.
    QPointer<QObject> m_Scrolled, m_Counted;
    // The view makes its rows at its next layout: the words are read once it has.
    QTimer m_Later;
};
