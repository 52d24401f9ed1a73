#pragma once

#include "ui/TabComponent.h"

// What a player sets in a game: sounds, the tutorial, announcements, signing out, the version.
class MainSettingTab : public TabComponent
{
  protected:
    void OnBecameVisible() override;
    void OnStart() override;
};
