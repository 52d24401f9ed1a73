#pragma once

#include "ui/Elements.h"
#include "ui/TabComponent.h"

#include <QString>

// What a player sets in a game: the three sound groups on or off, the tutorial again, the last
// announcement, signing out, and the version of the build.
class MainSettingTab : public TabComponent
{
  public:
    // Shuts sound group `group` up or lets it play again, now and from the next start on.
    static void SetSoundOn(const QString& group, const QString& mutedKey, bool on);
    static bool IsSoundOn(const QString& mutedKey);
    // Forgets the stored token, ends the session and goes back to the login screen.
    static void SignOut();

  protected:
    QCoro::Task<> OnBecameVisible() override;
    void OnStart() override;

  private:
    void ShowSwitches() const;
    void Toggle(const ui::Button& button, const QString& group, const QString& mutedKey);
    void OnMusic();
    void OnSound();
    void OnUISound();
    void OnTutorial();
    void OnAnnouncement();
    void OnSignOut();

    ui::Button btnMusic{this, "Sound/Music", ZISHI_HANDLER(MainSettingTab, OnMusic)};
    ui::Button btnSound{this, "Sound/Sound", ZISHI_HANDLER(MainSettingTab, OnSound)};
    ui::Button btnUISound{this, "Sound/UISound", ZISHI_HANDLER(MainSettingTab, OnUISound)};
    ui::Button btnTutorial{this, "Help/Tutorial", ZISHI_HANDLER(MainSettingTab, OnTutorial)};
    ui::Button btnAnnouncement{this, "Help/Announcement", ZISHI_HANDLER(MainSettingTab, OnAnnouncement)};
    ui::Button btnSignOut{this, "Account/SignOut", ZISHI_HANDLER(MainSettingTab, OnSignOut)};
    ui::Label txtVersion{this, "Version"};
};
