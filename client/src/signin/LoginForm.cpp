#include "signin/LoginForm.h"

#include "core/BuildSettings.h"
#include "core/GameEntry.h"
#include "core/SystemProcedure.h"
#include "engine/Log.h"
#include "framework/ProcedureComponent.h"
#include "framework/SettingComponent.h"
#include "net/NetworkUtility.h"
#include "signin/SessionStart.h"
#include "ui/UIExtension.h"

#include <QQuickWindow>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

namespace {
bool Drawn(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item != nullptr;
}
} // namespace

void LoginForm::ReportFirstFrame()
{
    static bool reported = false;
    QQuickItem* root = Item();
    QQuickWindow* window = root ? root->window() : nullptr;
    if (reported || !window)
        return;
    reported = true;
    // What a frame shows is what the scene held when the frame was synchronised.
    auto drawn = std::make_shared<std::atomic<bool>>(false);
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    connections->push_back(QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, root, [root, drawn] { drawn->store(Drawn(root)); },
        Qt::DirectConnection));
    connections->push_back(QObject::connect(window, &QQuickWindow::frameSwapped, root, [drawn, connections] {
        if (!drawn->load())
            return;
        // The start-up benchmark stops its clock on this line.
        Log::Debug(QStringLiteral("login form shown"));
        for (const QMetaObject::Connection& connection : *connections)
            QObject::disconnect(connection);
    }));
}

void LoginForm::OnOpen()
{
    Log::Debug(QStringLiteral("login form opened"));
    ReportFirstFrame();
    m_Check = std::make_unique<QCoro::Task<bool>>(CheckAnnouncement());
    if (GameEntry::Setting && GameEntry::Setting->HasSetting(TokenKey))
        SessionStart::Prepare();
}

QCoro::Task<> LoginForm::OnStartButton()
{
    fw::SettingComponent* settings = GameEntry::Setting;
    if (settings && settings->HasSetting(TokenKey)) {
        SystemProcedure* menu = SystemProcedure::Current();
        if (!menu) {
            Log::Error(QStringLiteral("LoginForm: the menu procedure is missing; the game can not start."));
            co_return;
        }
        co_await Scoped(menu->StartGame());
        co_return;
    }
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::PhoneLoginForm);
}

void LoginForm::OnAnnouncementButton()
{
    fw::SettingComponent* settings = GameEntry::Setting;
    const QString content = settings && settings->HasSetting(AnnouncementContentKey)
                                ? settings->GetString(AnnouncementContentKey)
                                : NoAnnouncementText;
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::AnnouncementForm, content);
}

void LoginForm::OnSettingButton() {}

QString LoginForm::AnnouncementUrl(const QString& path)
{
    const QString host = BuildSettings::Instance().AnnouncementHost();
    const std::optional<HostPort> address = BuildSettings::ParseAnnouncementHost(host);
    // The shell refuses a malformed host at start; here it only makes a URL that fails to load.
    const QString authority = address ? address->Authority(AnnouncementPort) : host;
    return QStringLiteral("http://%1%2").arg(authority, path);
}

QCoro::Task<bool> LoginForm::CheckAnnouncement()
{
    // A failure of any kind ends the check quietly; the next opening of the login form tries again.
    try {
        fw::SettingComponent* settings = GameEntry::Setting;
        if (!settings)
            co_return false;
        // With nothing stored the default is -1, so even announcement number 0 counts as newer.
        const int stored = settings->GetInt(AnnouncementVersionKey, -1);

        const std::optional<QString> versionText =
            co_await NetworkUtility::Get(AnnouncementUrl(QStringLiteral("/Announcement/Version.txt")));
        if (!versionText)
            co_return false;
        bool isNumber = false;
        // Trimming allows for a line break at the end of the file: "12\n" gives 12, while an empty
        // body or "v12" leaves isNumber false and ends the check.
        const int latest = versionText->trimmed().toInt(&isNumber, 10);
        // With 7 stored, a latest of 7 or 6 ends here; 8 goes on to fetch /Announcement/8.txt.
        if (!isNumber || stored >= latest)
            co_return false;

        const std::optional<QString> content =
            co_await NetworkUtility::Get(AnnouncementUrl(QStringLiteral("/Announcement/%1.txt").arg(latest)));
        // Storing the number without its text would mark an announcement as shown that never was.
        if (!content)
            co_return false;
        // The settings component may have gone while the requests were in flight (shutdown).
        settings = GameEntry::Setting;
        if (!settings)
            co_return false;
        settings->SetInt(AnnouncementVersionKey, latest);
        settings->SetString(AnnouncementContentKey, *content);
        settings->Save();
        co_return UIExtension::OpenUIForm(GameEntry::UI, UIFormId::AnnouncementForm, *content).has_value();
    } catch (const std::exception& e) {
        Log::Debug(QStringLiteral("Announcement check ended: %1").arg(QString::fromUtf8(e.what())));
    }
    co_return false;
}
