/*
 * Copies one row's texts and trend into its visual item and keeps the row's action, which a tap
 * runs if there is one.
 */
#include "lists/CommonListItem.h"

void CommonListItem::Init(const ListItemData& data)
{
    left.SetText(data.Main);
    bottom.SetText(data.Description);
    right.SetText(data.Right);
    if (QQuickItem* root = Root()) {
        root->setProperty("useTrend", data.Trend.has_value());
        root->setProperty("trend", data.Trend.value_or(0));
    }
    m_Action = data.Action;
}

void CommonListItem::OnTap()
{
    if (m_Action)
        m_Action();
}
