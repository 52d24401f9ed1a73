#pragma once

#include "ui/Elements.h"
#include "ui/Form.h"

#include <QCoro/QCoroTask>
#include <QString>

// The first screen: start, announcement, settings. Every opening looks for a newer announcement on
// the announcement host and shows it once.
class LoginForm : public ui::Form<LoginForm>
{
  public:
    static constexpr UIFormId Id = UIFormId::LoginForm;

    static inline const QString AnnouncementVersionKey = QStringLiteral("AnnouncementVersion");
    static inline const QString AnnouncementContentKey = QStringLiteral("AnnouncementContent");
    static inline const QString TokenKey = QStringLiteral("token");
    static inline const QString NoAnnouncementText = QStringLiteral("暂无");
    static constexpr int AnnouncementPort = 8898;

    // With a stored token (whatever its value) starts the session; otherwise opens the phone sign-in.
    QCoro::Task<> OnStartButton();
    // Shows the last announcement again, or "暂无" when none was ever stored.
    void OnAnnouncementButton();
    void OnSettingButton();

    // "http://<announcement host>:8898" followed by `path`; a port given with the host replaces 8898.
    static QString AnnouncementUrl(const QString& path);
    // Fetches the newest announcement number and, when it is newer than the stored one, its text;
    // stores the number then the text and opens the announcement form. Every failure is silent and
    // stores nothing. Completes with whether the form was opened. Needs no form instance, so a form
    // closed while the request is in flight is never touched.
    static QCoro::Task<bool> CheckAnnouncement();

    // The check started by the latest opening, for whoever wants to wait for it.
    QCoro::Task<bool>* PendingCheck() { return m_Check.get(); }

  protected:
    void OnOpen() override;

  private:
    // Once per run: a log line when the first frame showing this form has been swapped.
    void ReportFirstFrame();

    ui::Button btnStart{this, "Buttons/StartButton", ZISHI_HANDLER(LoginForm, OnStartButton)};
    ui::Button btnAnnouncement{this, "Buttons/AnnouncementButton", ZISHI_HANDLER(LoginForm, OnAnnouncementButton)};
    ui::Button btnSetting{this, "Buttons/SettingButton", ZISHI_HANDLER(LoginForm, OnSettingButton)};
    std::unique_ptr<QCoro::Task<bool>> m_Check;
};
