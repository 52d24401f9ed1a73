#pragma once

#include "ui/TabComponent.h"

// The player's words: watched or held, and their orders, subscriptions and creator's bonuses.
class MainStockTab : public TabComponent
{
  protected:
    void OnBecameVisible() override;
    void OnStart() override;
};
