#pragma once

#include <QString>

// Texts of the protocol's enumerated values: a fixed key prefix followed by the code in decimal.
class LocalizationUtil
{
  public:
    static QString GetStockStatus(int status);
    static QString GetClaimType(int type);
    static QString GetBonusType(int type);
    static QString GetOrderType(int type);
    static QString GetOrderStatus(int status);
};
