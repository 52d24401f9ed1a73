/*
 * Fixes CreateOrderForm to the selling side under its own form id.
 */
#pragma once

#include "trading/CreateOrderForm.h"

class SellOrderForm : public CreateOrderForm
{
  public:
    static constexpr UIFormId Id = UIFormId::SellOrderForm;
    bool IsBuy() const override { return false; }
};
