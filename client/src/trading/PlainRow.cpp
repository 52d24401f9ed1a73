#include "trading/PlainRow.h"

#include "ui/Property.h"

#include <algorithm>

void PlainRow::Fill(const ui::Prefab<PlainRow>& prefab, QQuickItem* container, const QList<QVariantMap>& rows,
                    bool upwards)
{
    // A refresh usually brings as many rows as the last one: those are updated in place, which
    // spares making and freeing every row's items on each refresh. Any other count is built anew.
    QList<QQuickItem*> copies = prefab.Copies(container);
    if (copies.size() == rows.size()) {
        if (upwards)
            std::reverse(copies.begin(), copies.end());
        for (qsizetype i = 0; i < rows.size(); ++i)
            for (auto it = rows[i].begin(); it != rows[i].end(); ++it)
                ui::SetProperty(copies[i], it.key().toUtf8().constData(), it.value());
        return;
    }
    prefab.Clear(container);
    QQuickItem* previous = nullptr;
    for (const QVariantMap& values : rows) {
        PlainRow* row = prefab.Add(container, values);
        // Upwards, each further row goes above the one before.
        if (upwards && row && row->Root()) {
            if (previous)
                row->Root()->stackBefore(previous);
            previous = row->Root();
        }
    }
}
