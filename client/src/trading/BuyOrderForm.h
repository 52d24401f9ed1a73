/*
 * Fixes CreateOrderForm to the buying side under its own form id.
 */
#pragma once

#include "trading/CreateOrderForm.h"

class BuyOrderForm : public CreateOrderForm
{
  public:
    static constexpr UIFormId Id = UIFormId::BuyOrderForm;
    bool IsBuy() const override { return true; }
};
