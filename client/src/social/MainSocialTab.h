#pragma once

#include "ui/TabComponent.h"

// The players the player follows, player search and the way to their profiles and gifts.
class MainSocialTab : public TabComponent
{
  protected:
    void OnBecameVisible() override;
    void OnStart() override;
};
