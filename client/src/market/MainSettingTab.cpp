#include "market/MainSettingTab.h"

#include "core/Constant.h"
#include "core/GameEntry.h"
#include "core/SystemProcedure.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"
#include "framework/SettingComponent.h"
#include "framework/SoundComponent.h"
#include "framework/SoundGroup.h"
#include "market/MainForm.h"
#include "net/RpcComponent.h"
#include "signin/LoginForm.h"
#include "tutorial/TutorialGuideController.h"
#include "ui/CommonButton.h"
#include "ui/Loc.h"
#include "ui/Property.h"
#include "ui/UIExtension.h"

#include <QCoreApplication>

namespace {

const QString Music = QStringLiteral("Music");
const QString Sound = QStringLiteral("Sound");
const QString UISound = QStringLiteral("UISound");

} // namespace

// The setting holds the muted state, the opposite of `on`: switching music on stores false under
// its key. A group that is not found is skipped, yet the choice is still saved.
void MainSettingTab::SetSoundOn(const QString& group, const QString& mutedKey, bool on)
{
    if (GameEntry::Sound)
        if (fw::SoundGroup* soundGroup = GameEntry::Sound->GetSoundGroup(group))
            soundGroup->SetMute(!on);
    // Saved at once: the launch applies these before the first sound plays.
    if (fw::SettingComponent* settings = GameEntry::Setting) {
        settings->SetBool(mutedKey, !on);
        settings->Save();
    }
}

bool MainSettingTab::IsSoundOn(const QString& mutedKey)
{
    // With no settings component, or with nothing stored under the key yet, the group counts as
    // on.
    return !(GameEntry::Setting && GameEntry::Setting->GetBool(mutedKey, false));
}

void MainSettingTab::SignOut()
{
    // The token is removed and saved before the login screen comes back, so a stored token is
    // already gone by then.
    if (fw::SettingComponent* settings = GameEntry::Setting) {
        settings->RemoveSetting(LoginForm::TokenKey);
        settings->Save();
    }
    Log::Debug(QStringLiteral("sign out"));
    // Leaving the session open would keep this device signed in on the server.
    if (GameEntry::RpcComponent)
        GameEntry::RpcComponent->Disconnect();
    if (SystemProcedure* main = SystemProcedure::Current())
        main->ReturnToLogin();
}

QCoro::Task<> MainSettingTab::OnBecameVisible()
{
    ShowSwitches();
    co_return;
}

void MainSettingTab::OnStart()
{
    // An application without a version shows a dash, so the line does not end in a blank.
    const QString version = QCoreApplication::applicationVersion();
    if (GameEntry::Localization)
        txtVersion.SetText(GameEntry::Localization->GetStringWithArgs(
            QStringLiteral("Main.Setting.Version"), {version.isEmpty() ? QStringLiteral("—") : version}));
}

void MainSettingTab::ShowSwitches() const
{
    const std::pair<const ui::Button*, const QString*> switches[] = {
        {&btnMusic, &Constant::Setting::MusicMuted},
        {&btnSound, &Constant::Setting::SoundMuted},
        {&btnUISound, &Constant::Setting::UISoundMuted},
    };
    for (const auto& [button, key] : switches)
        ui::SetProperty(button->Item(), "checked", IsSoundOn(*key));
}

void MainSettingTab::Toggle(const ui::Button& button, const QString& group, const QString& mutedKey)
{
    SetSoundOn(group, mutedKey, !IsSoundOn(mutedKey));
    ui::SetProperty(button.Item(), "checked", IsSoundOn(mutedKey));
}

void MainSettingTab::OnMusic()
{
    Toggle(btnMusic, Music, Constant::Setting::MusicMuted);
}

void MainSettingTab::OnSound()
{
    Toggle(btnSound, Sound, Constant::Setting::SoundMuted);
}

void MainSettingTab::OnUISound()
{
    Toggle(btnUISound, UISound, Constant::Setting::UISoundMuted);
}

void MainSettingTab::OnTutorial()
{
    // The last message of the tutorial promises this: it runs again from its first step.
    if (!TutorialGuideController::Restart())
        MainForm::ActivateTutorial();
}

void MainSettingTab::OnAnnouncement()
{
    const fw::SettingComponent* settings = GameEntry::Setting;
    const QString content = settings && settings->HasSetting(LoginForm::AnnouncementContentKey)
                                ? settings->GetString(LoginForm::AnnouncementContentKey)
                                : LoginForm::NoAnnouncementText;
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::AnnouncementForm, content);
}

void MainSettingTab::OnSignOut()
{
    DialogParams dialog;
    dialog.Mode = 2;
    dialog.Title = Loc::Translate(QStringLiteral("Main.Setting.SignOut"));
    dialog.Message = Loc::Translate(QStringLiteral("Main.Setting.SignOutMessage"));
    dialog.ConfirmText = Loc::Translate(QStringLiteral("Main.Setting.SignOutConfirm"));
    // SignOut is static, so the callback captures nothing and does not depend on this tab still
    // existing when the player confirms.
    dialog.OnClickConfirm = [](std::any) { SignOut(); };
    UIExtension::OpenDialog(GameEntry::UI, std::move(dialog));
}
