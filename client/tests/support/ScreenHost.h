#pragma once

#include "app/FormCatalogue.h"
#include "app/XmlLocalizationHelper.h"
#include "core/AssetUtility.h"
#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/FrameClock.h"
#include "engine/NodePath.h"
#include "framework/AssetLoader.h"
#include "framework/BaseComponent.h"
#include "framework/DataTableComponent.h"
#include "framework/EventComponent.h"
#include "framework/Language.h"
#include "framework/LocalizationComponent.h"
#include "framework/SettingComponent.h"
#include "framework/UIComponent.h"
#include "net/RpcComponent.h"
#include "support/Await.h"
#include "support/FakeGameServer.h"
#include "support/TestHost.h"
#include "ui/DRUIForm.h"
#include "ui/InputHold.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UGuiForm.h"
#include "ui/UGuiGroupHelper.h"
#include "ui/UIExtension.h"
#include "ui/UiQml.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <any>
#include <memory>

// The packaged assets, as the shipped client reads them.
class PackageLoader : public fw::IAssetLoader
{
  public:
    PackageLoader() { fw::AssetLoader::Set(this); }
    ~PackageLoader() override { fw::AssetLoader::Set(nullptr); }
    void LoadAsset(const QString&, int, fw::AssetLoadSuccess, fw::AssetLoadFailure) override {}
    QString ResolvePath(const QString& assetName) const override { return Resolve(assetName); }
    static QString Resolve(const QString& assetName)
    {
        QString relative = assetName;
        if (relative.startsWith(QLatin1String("Assets/")))
            relative.remove(0, 7);
        return qEnvironmentVariable("ZISHI_ASSETS") + QLatin1Char('/') + relative;
    }
    static QString Read(const QString& assetName)
    {
        QFile file(Resolve(assetName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// What a screen has around it in the shipped client: the node tree of the first scene, the real UI
// manager with the packaged UIForm table, the event bus, the packaged dictionary, every form of the
// catalogue, toasts, preferences of its own, and a channel to a fake game server on this program's
// address. Tests and benchmarks script the server, open forms, click by path and read what the
// screen shows.
class ScreenHost
{
  public:
    ScreenHost() = default;
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;
    virtual ~ScreenHost() = default;

    // Builds everything and publishes it in GameEntry; false (with `error`) when the package is unusable.
    bool Init(QString* error = nullptr)
    {
        UiQml::RegisterTypes();
        DRUIForm::Register();
        FormCatalogue::RegisterAll();
        static const QString family = [] {
            const int id = QFontDatabase::addApplicationFont(qEnvironmentVariable("ZISHI_ASSETS") +
                                                             "/GameMain/Fonts/MainFont.ttf");
            return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
        }();
        if (!family.isEmpty())
            UGuiForm::SetMainFont(family);

        window.resize(1080, 1920);
        window.setColor(QColor(0xF7, 0xF3, 0xEA));
        QQuickItem* instances =
            AddNode(AddNode(AddNode(AddNode(window.contentItem(), "Framework"), "Builtin"), "UI"), "UI Form Instances");
        instances->setZ(2);
        QQuickItem* guideCanvas = AddNode(window.contentItem(), "GuideCanvas");
        guideCanvas->setZ(3);
        guideLayer = AddNode(guideCanvas, "GuideLayer");
        guideLayer->setVisible(false);
        QQuickItem* toastLayer = AddNode(window.contentItem(), "Toast");
        toastLayer->setZ(4);

        ui.SetEngine(&qml);
        ui.SetInstanceRoot(instances);
        ui.SetGroupHelperFactory([](QQuickItem* node) { return std::make_unique<UGuiGroupHelper>(node); });
        ui.AddUIGroup("Default", 0);
        ui.AddUIGroup("Dialog", 1);

        localization.SetLanguage(fw::Language::ChineseSimplified);
        localization.SetHelper(std::make_unique<XmlLocalizationHelper>());
        auto fail = [&](const char* why) {
            if (error)
                *error = QString::fromLatin1(why);
            return false;
        };
        if (!localization.ParseData(PackageLoader::Read(AssetUtility::GetDictionaryAsset("Default", false))))
            return fail("the packaged dictionary does not load (is ZISHI_ASSETS set?)");
        auto* table = dataTables.CreateDataTable<DRUIForm>();
        if (!table || !table->ParseData(PackageLoader::Read(AssetUtility::GetDataTableAsset("UIForm", false))))
            return fail("the packaged UIForm table does not load");

        toasts.SetToastLayer(toastLayer);
        toasts.SetTemplate(&qml, PackageLoader::Resolve("Assets/GameMain/UI/Common/ToastLine.qml"));

        if (!prefsDir.isValid())
            return fail("no temporary folder for the preferences");
        settings = std::make_unique<fw::SettingComponent>(prefsDir.filePath("preferences.ini"));

        GameEntry::UI = &ui;
        GameEntry::Event = &events;
        GameEntry::Localization = &localization;
        GameEntry::DataTable = &dataTables;
        GameEntry::Base = &base;
        GameEntry::ToastManager = &toasts;
        GameEntry::Setting = settings.get();
        GameEntry::RpcComponent = &rpc;
        GameEntry::GameData = &gameData;
        GameEntry::GuideObject = guideLayer;
        Constant::Setting::ServerIp = TestHost::QAddress();
        BuildSettings::Instance().Set(BuildSettings::AnnouncementHostKey, TestHost::QAddress());
        InputHold::Instance().Attach(&window, &qml);
        window.show();
        return true;
    }

    void Shutdown()
    {
        InputHold::Instance().Attach(nullptr, nullptr);
        ui.Shutdown();
        server.Stop();
        GameEntry::UI = nullptr;
        GameEntry::Event = nullptr;
        GameEntry::Localization = nullptr;
        GameEntry::DataTable = nullptr;
        GameEntry::Base = nullptr;
        GameEntry::ToastManager = nullptr;
        GameEntry::Setting = nullptr;
        GameEntry::RpcComponent = nullptr;
        GameEntry::GameData = nullptr;
        GameEntry::GuideObject = nullptr;
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions to an outer loop, and a test has none: what the
        // scene graph let go of (the textures of images gone with their forms) is freed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the fake server and signs the channel in, as the game start leaves it.
    void Connect()
    {
        server.Start();
        rpc.ConnectToServer(server.Target());
    }

    static QQuickItem* AddNode(QQuickItem* parent, const QString& name)
    {
        auto* item = new QQuickItem(parent);
        item->setObjectName(name);
        item->setSize(QSizeF(1080, 1920));
        return item;
    }

    template <class Pred> static bool WaitFor(Pred pred, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!pred() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pred();
    }

    // Runs the event loop until no form is loading, no call is in flight and no screen holds input: the
    // whole of what a tap or an opening asked the server, as a player waits for it. False when that took
    // longer than `ms`.
    bool Settle(int ms = 15000)
    {
        QCoreApplication::processEvents();
        return WaitFor([&] { return !ui.IsLoadingAny() && rpc.InFlight() == 0 && !InputHold::Instance().IsHeld(); },
                       ms);
    }

    // Frames of the frame clock, which the tests drive by hand.
    static void Step(float seconds = 0.016f, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            engine::FrameClock::Instance()->StepForTest(seconds);
    }

    // Opens a form of the catalogue and waits until it is open; null when it did not open.
    template <class F> F* Open(std::any userData = {})
    {
        const auto serial = UIExtension::OpenUIForm(&ui, F::Id, std::move(userData));
        if (!serial || !WaitFor([&] { return ui.HasUIForm(*serial); }))
            return nullptr;
        Settle();
        return dynamic_cast<F*>(ui.GetUIForm(*serial));
    }

    // The open instance of a form (not closed, not faded away), if any.
    template <class F> F* Shown() const
    {
        for (fw::UIFormLogic* form : ui.GetUIForms(AssetUtility::GetUIFormAsset(UIFormIdName(F::Id))))
            if (form->Available())
                return dynamic_cast<F*>(form);
        return nullptr;
    }

    // A node by its path from the window, as the tutorial and the automation endpoint name it.
    QQuickItem* Node(const QString& path) const { return engine::NodePath::Find(window.contentItem(), path); }
    // A node of an open form of the Default group ("MainForm", "Bottom/1").
    QQuickItem* FormNode(const QString& form, const QString& path, const QString& group = "Default") const
    {
        return Node(QStringLiteral("Framework/Builtin/UI/UI Form Instances/UI Group - %1/%2(Clone)/%3")
                        .arg(group, form, path));
    }
    QString TextOf(QQuickItem* item) const { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

    // A press and release at the item's centre, delivered through the window as a finger would, once
    // the screen takes input; then waits for what the tap asked the server.
    void Click(QQuickItem* item)
    {
        Settle();
        ClickAtOnce(item);
        Settle();
    }
    // The press and release alone, whether or not input is held.
    void ClickAtOnce(QQuickItem* item)
    {
        if (!item)
            return;
        const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, pos, pos, window.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, pos, window.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&window, &release);
    }

    // Types into a text input key by key, as a player would.
    void Type(QQuickItem* input, const QString& text)
    {
        if (!input)
            return;
        Settle();
        input->forceActiveFocus();
        input->setProperty("text", QString());
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window, &release);
        }
    }

    // Texts of the toasts shown so far in this test (the frame clock does not run, so none expires).
    QStringList Toasts() const
    {
        QStringList texts;
        for (QQuickItem* line : toasts.Lines())
            if (QQuickItem* text = engine::NodePath::Find(line, "Text"))
                texts << text->property("text").toString();
        return texts;
    }

    // Draws one frame now, once the screen's calls are in: layouts settle and views make the delegates
    // of what is on screen.
    void Frame()
    {
        Settle();
        QCoreApplication::processEvents();
        window.grabWindow();
    }

    // Saves what the window shows, for a look while writing a test.
    void Screenshot(const QString& file) { window.grabWindow().save(file); }

    QQmlEngine qml;
    QQuickWindow window;
    QQuickItem* guideLayer = nullptr;
    PackageLoader loader;
    // Before the UI manager: forms listening on it are gone before it is.
    fw::EventComponent events;
    fw::UIComponent ui;
    fw::LocalizationComponent localization;
    fw::DataTableComponent dataTables;
    fw::BaseComponent base;
    ToastManagerComponent toasts;
    QTemporaryDir prefsDir;
    std::unique_ptr<fw::SettingComponent> settings;
    FakeGameServer server;
    RpcComponent rpc;
    GameDataComponent gameData;
};
