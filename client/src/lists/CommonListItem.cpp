#include "lists/CommonListItem.h"

std::vector<ui::RowModel<ListItemData>::Role> CommonListItem::Roles()
{
    return {
        {"rowMain", [](const ListItemData& row) { return QVariant(row.Main); }},
        {"rowDescription", [](const ListItemData& row) { return QVariant(row.Description); }},
        {"rowRight", [](const ListItemData& row) { return QVariant(row.Right); }},
        {"rowTrend", [](const ListItemData& row) { return QVariant(row.Trend.value_or(0)); }},
        {"rowHasTrend", [](const ListItemData& row) { return QVariant(row.Trend.has_value()); }},
        {"rowFlash", [](const ListItemData& row) { return QVariant(row.Flash); }},
        {"rowFlashSerial", [](const ListItemData& row) { return QVariant(row.FlashSerial); }},
        {"rowSide", [](const ListItemData& row) { return QVariant(row.Side.value_or(-1)); }},
        {"rowTime", [](const ListItemData& row) { return QVariant(row.Time); }},
        {"rowProgress", [](const ListItemData& row) { return QVariant(row.Progress); }},
        {"rowOwn", [](const ListItemData& row) { return QVariant(row.Own); }},
        {"rowHint", [](const ListItemData& row) { return QVariant(row.Hint); }},
        {"rowPlace", [](const ListItemData& row) { return QVariant(row.Place); }},
    };
}
