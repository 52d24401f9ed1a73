#pragma once

#include "ui/TabComponent.h"

// The overview of the player's account: name, id, assets, holdings, preferences, the ranking and the reward video.
class MainHomeTab : public TabComponent
{
  protected:
    void OnBecameVisible() override;
    void OnStart() override;
};
