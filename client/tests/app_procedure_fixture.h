/*
 * Sets up real framework components for a test, links them to each other, publishes them in
 * GameEntry and fills a procedure machine without starting it. A test starts the machine itself
 * and then moves it with Frame, RunUntil or RunFor; nothing advances between those calls.
 * GameEntry and the asset loader hold plain pointers to members of the fixture, so TearDown has to
 * end running work and take the pointers back before the members are destroyed.
 */
#pragma once

// The scene component's header needs these complete types.
#include <QQmlEngine>
#include <QQuickItem>

#include "app/BuiltinDataComponent.h"
#include "app/DataTableExtension.h"
#include "core/GameEntry.h"
#include "app/Procedures.h"
#include "app/XmlLocalizationHelper.h"
#include "app_log_helpers.h"
#include "data/GameDataComponent.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/BaseComponent.h"
#include "framework/ConfigComponent.h"
#include "framework/DataTableComponent.h"
#include "framework/DownloadComponent.h"
#include "framework/EventComponent.h"
#include "framework/Fsm.h"
#include "framework/LocalizationComponent.h"
#include "framework/ProcedureBase.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SceneComponent.h"
#include "framework/SettingComponent.h"
#include "framework/UIComponent.h"
#include "framework/WebRequestComponent.h"
#include "net/NetworkUtility.h"
#include "net/RpcComponent.h"
#include "ui/DRUIForm.h"
#include "app/FormCatalogue.h"
#include "ui/DialogForm.h"
#include "ui/UGuiGroupHelper.h"
#include "ui/UiQml.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <memory>
#include <string>

inline std::string ProcedureName(const fw::ProcedureBase* procedure)
{
    if (!procedure)
        return "<none>";
    int status = 0;
    // The demangled name is allocated with malloc and is ours to free, after the text has been
    // copied. If demangling fails the raw type name is used, and freeing a null pointer does
    // nothing.
    char* name = abi::__cxa_demangle(typeid(*procedure).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(*procedure).name();
    std::free(name);
    return text;
}

// The system's procedures in a machine of their own, over real framework components published in
// GameEntry the way the shell publishes them. Frames are stepped by hand.
class ProcedureFixture : public ::testing::Test
{
  public:
    void SetUp() override
    {
        Log::ClearHistory();
        UiQml::RegisterTypes();
        DataTableExtension::RegisterRowTypes();
        DRUIForm::Register();
        FormCatalogue::RegisterAll();

        window.resize(1080, 1920);
        // Read from the inside out: Framework, Builtin, UI and UI Form Instances, each the child
        // of the one before.
        instances =
            AddNode(AddNode(AddNode(AddNode(window.contentItem(), "Framework"), "Builtin"), "UI"), "UI Form Instances");
        sceneRoot = AddNode(window.contentItem(), "Scene");

        // The event component is driven by the frame clock, which is why Frame steps the clock
        // before it updates the machine.
        events.AttachClock(engine::FrameClock::Instance());
        config.SetEventComponent(&events);
        dataTables.SetEventComponent(&events);
        localization.SetEventComponent(&events);
        localization.SetHelper(std::make_unique<XmlLocalizationHelper>());
        localization.SetLanguage(fw::Language::ChineseSimplified);

        resource.SetMode(fw::ResourceMode::Package);
        // ZISHI_ASSETS has to name the folder of the packaged assets, while anything written goes
        // to a temporary folder that vanishes with the test.
        resource.SetReadOnlyPath(qEnvironmentVariable("ZISHI_ASSETS"));
        resource.SetReadWritePath(writable.path());
        resource.SetEventComponent(&events);
        resource.SetDownloadComponent(&download);
        fw::AssetLoader::Set(&resource);

        scene.SetEngine(&qml);
        scene.SetSceneRoot(sceneRoot);
        scene.SetAssetLoader(&resource);
        scene.SetEventComponent(&events);

        web.SetEventComponent(&events);
        web.SetTimeout(5);

        ui.SetEngine(&qml);
        ui.SetInstanceRoot(instances);
        ui.SetGroupHelperFactory([](QQuickItem* node) { return std::make_unique<UGuiGroupHelper>(node); });
        ui.SetEventComponent(&events);
        ui.AddUIGroup("Default", 0);
        ui.AddUIGroup("Dialog", 1);

        GameEntry::Base = &base;
        GameEntry::Config = &config;
        GameEntry::DataTable = &dataTables;
        GameEntry::Download = &download;
        GameEntry::Event = &events;
        GameEntry::Localization = &localization;
        GameEntry::Resource = &resource;
        GameEntry::Scene = &scene;
        GameEntry::Setting = &setting;
        GameEntry::UI = &ui;
        GameEntry::WebRequest = &web;
        GameEntry::BuiltinData = &builtin;
        GameEntry::RpcComponent = &rpc;
        GameEntry::GameData = &gameData;

        GameEntry::Procedure = &procedure;
        // Comes last, so that the pointers above are already in place when the procedures are
        // created. A failed assertion here makes the test body be skipped.
        ASSERT_TRUE(procedure.Initialize(CreateProcedures()));
    }

    void TearDown() override
    {
        machine.Shutdown();
        ui.Shutdown();
        // Requests a form or procedure left in flight end here, as the shell ends them on its way
        // out, so their coroutines do not outlive the test.
        NetworkUtility::AbortAll();
        // Aborted requests only finish while events are processed, so the loop has to turn; the
        // limit of one second keeps a stuck request from hanging the run.
        QDeadlineTimer requests(1000);
        while (NetworkUtility::InFlight() > 0 && !requests.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        web.RemoveAllWebRequests();
        resource.Shutdown();
        // The resource component is a member of this fixture, so the global loader must not keep
        // pointing at it.
        fw::AssetLoader::Set(nullptr);
        GameEntry::InitBuiltinComponents();
        GameEntry::BuiltinData = nullptr;
        GameEntry::RpcComponent = nullptr;
        GameEntry::GameData = nullptr;
        QCoreApplication::processEvents();
    }

    // A build whose version file lives at `checkVersionUrl` ({0} is the platform folder).
    void SetBuildInfo(int internalGameVersion, const QString& checkVersionUrl)
    {
        // The number fills both %1, so 5 gives version "1.0.5" and internal version 5. The {0} in
        // the address is no Qt placeholder and passes through unchanged.
        builtin.SetBuildInfoText(QStringLiteral(R"({"GameVersion": "1.0.%1", "InternalGameVersion": %1,
            "CheckVersionUrl": "%2", "AndroidAppUrl": "http://127.0.0.1:1/zishi.apk"})")
                                     .arg(internalGameVersion)
                                     .arg(checkVersionUrl));
        // Reads the text set just above, so the two calls have to stay in this order.
        builtin.InitBuildInfo();
    }

    // One frame: the machine's update after the components' own tick, then the event loop.
    void Frame(float seconds = 1.0f / 60)
    {
        // Game time grows by 1/60 s per call whatever the wall clock says, so RunFor(300) may step
        // far more or fewer than 18 frames.
        engine::FrameClock::Instance()->StepForTest(seconds);
        machine.Update(seconds, seconds);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Steps frames until `pred` holds or `ms` of wall time passed.
    template <class Pred> bool RunUntil(Pred pred, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        // The condition is tested before the first frame, so one that already holds returns
        // without stepping the machine.
        while (!pred() && !deadline.hasExpired())
            Frame();
        // Tested once more, so that a condition met in the very last frame still counts.
        return pred();
    }

    void RunFor(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            Frame();
    }

    template <class T> bool Is() const
    {
        // Null when no procedure is current, which gives false for any T; otherwise the exact
        // class has to match.
        const fw::ProcedureBase* current = machine.CurrentState();
        return current && typeid(*current) == typeid(T);
    }
    std::string Current() const { return ProcedureName(machine.CurrentState()); }

    static QQuickItem* AddNode(QQuickItem* parent, const QString& name)
    {
        // The parent owns the item and deletes it, so callers keep a plain pointer.
        auto* item = new QQuickItem(parent);
        item->setObjectName(name);
        item->setSize(QSizeF(1080, 1920));
        return item;
    }

    // Members are destroyed from the bottom up: the procedures go before the components they use,
    // and the QML engine and window outlive the scene and UI components. Keep this order when
    // adding one.
    QTemporaryDir writable;
    QTemporaryDir settingsDir;
    QQmlEngine qml;
    QQuickWindow window;
    QQuickItem* instances = nullptr;
    QQuickItem* sceneRoot = nullptr;
    fw::BaseComponent base;
    fw::ConfigComponent config;
    fw::DataTableComponent dataTables;
    fw::DownloadComponent download;
    fw::EventComponent events;
    fw::LocalizationComponent localization;
    fw::ResourceComponent resource;
    fw::SceneComponent scene;
    // Uses settingsDir, which therefore has to be declared further up.
    fw::SettingComponent setting{settingsDir.filePath("settings.ini")};
    fw::WebRequestComponent web;
    fw::UIComponent ui;
    BuiltinDataComponent builtin;
    RpcComponent rpc;
    GameDataComponent gameData;
    fw::ProcedureComponent procedure;
    // Refers to the machine inside procedure and so must be declared after it.
    fw::Fsm& machine = procedure.Owner();
};
