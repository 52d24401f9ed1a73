/*
 * Turns protocol codes into display texts: every getter passes its own prefix to Lookup, which
 * builds the dictionary key.
 */
#include "data/LocalizationUtil.h"

#include "core/GameEntry.h"
#include "framework/LocalizationComponent.h"

namespace {

QString Lookup(const char* prefix, int code)
{
    // Code 3 with the prefix "Data.Stock.Status." gives the key "Data.Stock.Status.3". Without a
    // localization component the key itself is returned as the text.
    const QString key = QLatin1String(prefix) + QString::number(code);
    return GameEntry::Localization ? GameEntry::Localization->GetString(key) : key;
}

} // namespace

QString LocalizationUtil::GetStockStatus(int status)
{
    return Lookup("Data.Stock.Status.", status);
}
QString LocalizationUtil::GetClaimType(int type)
{
    return Lookup("Common.Claim.Type.", type);
}
QString LocalizationUtil::GetBonusType(int type)
{
    return Lookup("Common.Bonus.Type.", type);
}
QString LocalizationUtil::GetOrderType(int type)
{
    return Lookup("Common.Order.Type.", type);
}
QString LocalizationUtil::GetOrderStatus(int status)
{
    return Lookup("Common.Order.Status.", status);
}
