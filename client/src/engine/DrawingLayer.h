#pragma once

#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace engine {

// A layer whose sorting order decides stacking among its siblings. Form roots and UI group nodes
// are DrawingLayers in QML (import Zishi.Engine 1.0); the form layer shifts the sorting orders of
// every layer of a form together so nested layers keep their authored offsets.
class DrawingLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sortingOrder READ SortingOrder WRITE SetSortingOrder NOTIFY sortingOrderChanged)
    Q_PROPERTY(bool overrideSorting READ OverrideSorting WRITE SetOverrideSorting NOTIFY overrideSortingChanged)
  public:
    explicit DrawingLayer(QQuickItem* parent = nullptr);

    int SortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);
    // While set, z follows the sorting order; when cleared, z keeps its last value.
    bool OverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool on);

    // `root` first when it is a layer, then every layer below it in tree order. Without
    // includeInactive, invisible items and everything under them are skipped.
    static QList<DrawingLayer*> AllUnder(QQuickItem* root, bool includeInactive);

  signals:
    void sortingOrderChanged();
    void overrideSortingChanged();

  private:
    void ApplyZ();

    int m_SortingOrder = 0;
    bool m_OverrideSorting = false;
};

} // namespace engine
