#pragma once

#include "ui/TabComponent.h"

// The market by board: totals, a section per first-level topic, the board's word list and word search.
class MainMarketTab : public TabComponent
{
  protected:
    void OnBecameVisible() override;
    void OnStart() override;
};
