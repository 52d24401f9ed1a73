#pragma once

#include "ui_fixture.h"

#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "framework/SettingComponent.h"
#include "signin/AnnouncementForm.h"
#include "signin/LoginForm.h"
#include "signin/PhoneLoginForm.h"
#include "support/TestHost.h"
#include "ui/UIExtension.h"

#include <QCoro/QCoroTask>
#include <QMouseEvent>
#include <QPointingDevice>

#include <vector>

// The UI fixture plus what the sign-in forms need: their data-table rows, a preferences file of
// the test's own, the dictionary texts they show, and both hosts pointed at this program's address.
class SignInFixture : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        AddRow(int(UIFormId::AnnouncementForm), "AnnouncementForm", false);
        AddRow(int(UIFormId::LoginForm), "LoginForm", false, "Default", true);
        AddRow(int(UIFormId::PhoneLoginForm), "PhoneLoginForm", false);
        localization.AddRawString("Form.PhoneLogin.Send", "获取验证码");
        localization.AddRawString("Common.LoginFailed", "登录已失效，请重新登录");

        ASSERT_TRUE(prefsDir.isValid());
        settings = std::make_unique<fw::SettingComponent>(PrefsPath());
        GameEntry::Setting = settings.get();
        Constant::Setting::ServerIp = TestHost::QAddress();
        BuildSettings::Instance().Set(BuildSettings::AnnouncementHostKey, TestHost::QAddress());
    }

    void TearDown() override
    {
        PhoneLoginForm::SetTimeSource({});
        UiFixture::TearDown();
        GameEntry::Setting = nullptr;
    }

    QString PrefsPath() const { return prefsDir.filePath("preferences.ini"); }

    // What a fresh start of the application would read back from the preferences file.
    std::unique_ptr<fw::SettingComponent> Reloaded() const
    {
        return std::make_unique<fw::SettingComponent>(PrefsPath());
    }

    template <class T> T* Open(UIFormId id, std::any userData = {})
    {
        const auto serial = UIExtension::OpenUIForm(&ui, id, std::move(userData));
        EXPECT_TRUE(serial.has_value());
        if (!serial || !WaitFor([&] { return ui.HasUIForm(*serial); }))
            return nullptr;
        return dynamic_cast<T*>(ui.GetUIForm(*serial));
    }

    // The open (not closed or fading-out-and-gone) instance of a form, if any.
    template <class T> T* Shown(const QString& asset)
    {
        for (fw::UIFormLogic* form : ui.GetUIForms("Assets/GameMain/UI/UIForms/" + asset + ".qml"))
            if (form->Available())
                return dynamic_cast<T*>(form);
        return nullptr;
    }

    // Texts of every toast shown so far in this test (the frame clock does not run, so none expires).
    QStringList Toasts() const
    {
        QStringList texts;
        for (QQuickItem* line : toasts.Lines())
            if (QQuickItem* text = engine::NodePath::Find(line, "Text"))
                texts << text->property("text").toString();
        return texts;
    }

    // A press and release at the item's centre, delivered through the window as a finger would; then
    // the wait for what the tap asked the server.
    void Click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        Settle();
        const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, pos, pos, window.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, pos, window.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&window, &release);
        Settle();
    }

    QQuickItem* FormNode(const QString& asset, const QString& path) const
    {
        return Node("Framework/Builtin/UI/UI Form Instances/UI Group - Default/" + asset + "(Clone)/" + path);
    }

    QTemporaryDir prefsDir;
    std::unique_ptr<fw::SettingComponent> settings;
};
