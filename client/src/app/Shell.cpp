#include "app/Shell.h"

#include "app/BuiltinDataComponent.h"
#include "app/DataTableExtension.h"
#include "app/EntryObject.h"
#include "app/FormCatalogue.h"
#include "app/Procedures.h"
#include "app/XmlLocalizationHelper.h"
#include "core/BuildSettings.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "engine/QmlTypes.h"
#include "framework/AssetLoader.h"
#include "framework/BaseComponent.h"
#include "framework/ConfigComponent.h"
#include "framework/DataNodeComponent.h"
#include "framework/DataTableComponent.h"
#include "framework/DebuggerComponent.h"
#include "framework/DownloadComponent.h"
#include "framework/EntityComponent.h"
#include "framework/EventComponent.h"
#include "framework/FileSystemComponent.h"
#include "framework/FrameworkEntry.h"
#include "framework/FsmComponent.h"
#include "framework/LocalizationComponent.h"
#include "framework/NetworkComponent.h"
#include "framework/ObjectPoolComponent.h"
#include "framework/ProcedureBase.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SceneComponent.h"
#include "framework/SettingComponent.h"
#include "framework/SoundComponent.h"
#include "framework/TransportSecurity.h"
#include "framework/UIComponent.h"
#include "framework/WebRequestComponent.h"
#include "net/NetworkUtility.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "platform/OverlayHost.h"
#include "tutorial/TutorialQml.h"
#include "ui/AutomationServer.h"
#include "ui/DRUIForm.h"
#include "ui/InputHold.h"
#include "ui/Dispatch.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UGuiGroupHelper.h"
#include "ui/UiQml.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>

#include <type_traits>

namespace {
// Depth of each UI group; a group's forms stack above every form of a lower group.
struct GroupDefinition
{
    const char* name;
    int depth;
};
// Dialogs have the greater depth, so a form in "Dialog" covers every form in "Default".
constexpr GroupDefinition UIGroups[] = {{"Default", 0}, {"Dialog", 1}};

// The UI manager may or may not be a fw::FrameworkComponent; either way GameEntry finds it.
template <class T> void RegisterFrameworkObject(T* component, EntryObject& entry)
{
    // Decided at compile time. The branch not taken is discarded, so the call to Register need not
    // compile for a type that is no framework component.
    if constexpr (std::is_base_of_v<fw::FrameworkComponent, T>)
        fw::FrameworkEntry::Register(component);
    else
        entry.otherFrameworkObjects.push_back(component);
}

QString SourceAssetsPath()
{
    // The environment variable wins over the path compiled into the program.
    if (qEnvironmentVariableIsSet("ZISHI_SOURCE_ASSETS"))
        return qEnvironmentVariable("ZISHI_SOURCE_ASSETS");
    return QStringLiteral(ZISHI_SOURCE_ASSETS);
}
} // namespace

Shell::Shell(LaunchOptions options, QObject* parent) : QObject(parent), m_Options(std::move(options)) {}

Shell::~Shell()
{
    engine::FrameClock::Instance()->Stop();
    // Components go first, in reverse, while the node tree they point into still exists.
    const bool uiRegistered = std::is_base_of_v<fw::FrameworkComponent, fw::UIComponent>;
    fw::FrameworkEntry::Shutdown();
    if (m_UI && !uiRegistered)
        m_UI->Shutdown();
    // HTTP requests still in flight (the version check, the announcements) are ended, and their
    // coroutines get the turns they need to finish: left suspended, they would hold their frames
    // past the end of the process. Their owners are gone by now and look before they touch anything.
    NetworkUtility::AbortAll();
    QDeadlineTimer deadline(1000);
    while (NetworkUtility::InFlight() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    platform::OverlayHost::Set(nullptr, nullptr);
    InputHold::Instance().Attach(nullptr, nullptr);
    fw::AssetLoader::Set(nullptr);
    m_Automation.reset();
    Dispatch::SetFailureNotice({});
    m_ToastManager.reset();
    m_UI.reset();
    m_FrameworkComponents.clear();
    if (EntryObject::Current() == m_EntryObject.get())
        EntryObject::Current() = nullptr;
    // Nothing may reach the components through the registry once they are gone.
    GameEntry::InitBuiltinComponents();
    GameEntry::BuiltinData = nullptr;
    GameEntry::RpcComponent = nullptr;
    GameEntry::GameData = nullptr;
    GameEntry::ToastManager = nullptr;
    GameEntry::GuideObject = nullptr;
    m_View.reset();
    m_Engine.reset();
}

QString Shell::PackageAssetsPath()
{
    // The environment variable wins; otherwise the assets are expected in a folder beside the
    // executable.
    if (qEnvironmentVariableIsSet("ZISHI_ASSETS"))
        return qEnvironmentVariable("ZISHI_ASSETS");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

QQuickWindow* Shell::Window() const
{
    return m_View.get();
}

void Shell::ApplyDataDirectory()
{
    if (!m_Options.dataDir.isEmpty()) {
        // Everything that asks Qt for the app's data location lands inside the chosen folder.
        QDir().mkpath(m_Options.dataDir);
        // Has to be set before the data location is queried below, or the query would still return
        // the default folder. The path is made absolute because the XDG rules ignore relative
        // ones.
        qputenv("XDG_DATA_HOME", QDir(m_Options.dataDir).absolutePath().toUtf8());
    }
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    Log::OpenFile(dataDir + QStringLiteral("/logs"));
}

bool Shell::LoadBuildSettings()
{
    BuildSettings& settings = BuildSettings::Instance();
    const QString root = m_Options.editorResources ? SourceAssetsPath() : PackageAssetsPath();
    settings.LoadFile(root + QStringLiteral("/BuildSettings.json"));
    settings.ApplyEnvironment();
    if (!m_Options.server.isEmpty())
        settings.Set(BuildSettings::ServerAddressKey, m_Options.server);
    if (!m_Options.announcementHost.isEmpty())
        settings.Set(BuildSettings::AnnouncementHostKey, m_Options.announcementHost);
    if (!m_Options.caFile.isEmpty())
        settings.Set(BuildSettings::CaFileKey, m_Options.caFile);
    RpcComponent::SetCallTimeout(std::chrono::milliseconds(settings.CallTimeoutMs()));

    if (settings.CaFile().isEmpty())
        return true;
    // A client told to use TLS that cannot read whom to trust does not start: it would reach nobody.
    QString error;
    if (!fw::TransportSecurity::Enable(settings.CaFile(), &error)) {
        Log::Error(error);
        return false;
    }
    Log::Info(QStringLiteral("TLS to the servers, trusting the authorities in '%1'.").arg(settings.CaFile()));
    return true;
}

// Creates the engine, the window and the first scene. On false there is no m_ContentRoot, and
// Start gives up before any component is made.
bool Shell::CreateScene()
{
    // The QML types are registered before Launcher.qml is loaded, since its imports must resolve
    // at that point.
    UiQml::RegisterTypes();
    engine::RegisterQmlTypes();
    TutorialQml::RegisterTypes();

    m_Engine = std::make_unique<QQmlEngine>();
    m_View = std::make_unique<QQuickView>(m_Engine.get(), nullptr);
    m_View->setTitle(QStringLiteral("字市"));
    m_View->setColor(QColor(QStringLiteral("#1E1E1E")));
    // A phone on a desktop: the 1080×1920 design at 40 %.
    m_View->resize(DesignWidth * 2 / 5, DesignHeight * 2 / 5);
    m_View->setMinimumSize(QSize(DesignWidth / 5, DesignHeight / 5));

    // An unnamed stage scaled to the window; unnamed items are passed through by node paths,
    // so every path starts at the first scene's own names.
    auto* stage = new QQuickItem(m_View->contentItem());
    stage->setSize(QSizeF(DesignWidth, DesignHeight));
    // With the origin at the top left, scaling leaves that corner in place, which the offsets
    // computed in fit rely on. The default origin is the centre.
    stage->setTransformOrigin(QQuickItem::TopLeft);
    stage->setClip(true);
    QQuickItem* windowRoot = m_View->contentItem();
    // Scales by the tighter direction and centres the rest. At 864×768 the factors are 0.8 and
    // 0.4, so the scale is 0.4, the stage is 432 wide, and it sits at x = (864 - 432) / 2 = 216, y
    // = 0.
    auto fit = [stage, windowRoot]() {
        const qreal scale = qMin(windowRoot->width() / DesignWidth, windowRoot->height() / DesignHeight);
        stage->setScale(scale);
        stage->setPosition(QPointF((windowRoot->width() - DesignWidth * scale) / 2,
                                   (windowRoot->height() - DesignHeight * scale) / 2));
    };
    // The stage is the context object, so the connections end with it and fit does not run on a
    // deleted item.
    connect(windowRoot, &QQuickItem::widthChanged, stage, fit);
    connect(windowRoot, &QQuickItem::heightChanged, stage, fit);

    QQmlComponent launcher(m_Engine.get(), QUrl(QStringLiteral("qrc:/app/qml/Launcher.qml")),
                           QQmlComponent::PreferSynchronous);
    QObject* object = launcher.create();
    auto* scene = qobject_cast<QQuickItem*>(object);
    if (!scene) {
        // The root may have been created but not be a QQuickItem, so it is deleted here; deleting
        // null is harmless.
        delete object;
        Log::Error(QStringLiteral("Can not create the first scene: %1").arg(launcher.errorString()));
        return false;
    }
    // Keeps the QML garbage collector away from the scene. Its lifetime then follows the stage
    // through setParent, while setParentItem is what makes it visible there.
    QQmlEngine::setObjectOwnership(scene, QQmlEngine::CppOwnership);
    scene->setParent(stage);
    scene->setParentItem(stage);
    m_ContentRoot = scene;
    // Called once by hand, because the signals only report later changes of size.
    fit();
    return true;
}

void Shell::CreateComponents()
{
    // One of each, in the order of GameEntry's table.
    auto add = [this](auto component) {
        auto* raw = component.get();
        if constexpr (std::is_base_of_v<fw::FrameworkComponent, typename decltype(component)::element_type>) {
            fw::FrameworkEntry::Register(raw);
            m_FrameworkComponents.push_back(std::move(component));
        }
        return raw;
    };
    auto* base = add(std::make_unique<fw::BaseComponent>());
    auto* config = add(std::make_unique<fw::ConfigComponent>());
    add(std::make_unique<fw::DataNodeComponent>());
    auto* dataTable = add(std::make_unique<fw::DataTableComponent>());
    add(std::make_unique<fw::DebuggerComponent>());
    auto* download = add(std::make_unique<fw::DownloadComponent>());
    add(std::make_unique<fw::EntityComponent>());
    auto* events = add(std::make_unique<fw::EventComponent>());
    add(std::make_unique<fw::FileSystemComponent>());
    add(std::make_unique<fw::FsmComponent>());
    auto* localization = add(std::make_unique<fw::LocalizationComponent>());
    add(std::make_unique<fw::NetworkComponent>());
    add(std::make_unique<fw::ObjectPoolComponent>());
    add(std::make_unique<fw::ProcedureComponent>());
    auto* resource = add(std::make_unique<fw::ResourceComponent>());
    auto* scene = add(std::make_unique<fw::SceneComponent>());
    add(std::make_unique<fw::SettingComponent>());
    auto* sound = add(std::make_unique<fw::SoundComponent>());
    auto* web = add(std::make_unique<fw::WebRequestComponent>());

    m_EntryObject = std::make_unique<EntryObject>();
    m_UI = std::make_unique<fw::UIComponent>();
    RegisterFrameworkObject(m_UI.get(), *m_EntryObject);

    base->SetEditorResourceMode(m_Options.editorResources);
    base->AttachClock(engine::FrameClock::Instance());
    events->AttachClock(engine::FrameClock::Instance());
    config->SetEventComponent(events);
    dataTable->SetEventComponent(events);
    localization->SetEventComponent(events);
    localization->SetHelper(std::make_unique<XmlLocalizationHelper>());

    resource->SetMode(m_Options.editorResources      ? fw::ResourceMode::Editor
                      : m_Options.updatableResources ? fw::ResourceMode::Updatable
                                                     : fw::ResourceMode::Package);
    resource->SetReadOnlyPath(PackageAssetsPath());
    resource->SetEditorPath(SourceAssetsPath());
    resource->SetReadWritePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                               QStringLiteral("/Resources"));
    resource->SetEventComponent(events);
    resource->SetDownloadComponent(download);
    fw::AssetLoader::Set(resource);

    scene->SetEngine(m_Engine.get());
    scene->SetSceneRoot(engine::NodePath::Find(m_ContentRoot, QStringLiteral("Scene")));
    scene->SetAssetLoader(resource);
    scene->SetEventComponent(events);

    sound->SetAssetLoader(resource);
    sound->SetEventComponent(events);
    sound->AddSoundGroup(QStringLiteral("Music"), false, false, 1.0f, 1);
    sound->AddSoundGroup(QStringLiteral("Sound"), false, false, 1.0f, 4);
    sound->AddSoundGroup(QStringLiteral("UISound"), true, false, 1.0f, 4);

    web->SetEventComponent(events);
    web->SetTimeout(BuildSettings::Instance().HttpTimeoutMs() / 1000.0f);

    m_UI->SetEngine(m_Engine.get());
    m_UI->SetInstanceRoot(
        engine::NodePath::Find(m_ContentRoot, QStringLiteral("Framework/Builtin/UI/UI Form Instances")));
    m_UI->SetGroupHelperFactory(
        [](QQuickItem* groupNode) { return std::unique_ptr<fw::UIGroup::Helper>(new UGuiGroupHelper(groupNode)); });
    m_UI->SetEventComponent(events);
    for (const GroupDefinition& group : UIGroups)
        m_UI->AddUIGroup(QLatin1String(group.name), group.depth);

    DataTableExtension::RegisterRowTypes();
    DRUIForm::Register();
    FormCatalogue::RegisterAll();

    m_BuiltinData = std::make_unique<BuiltinDataComponent>();
    m_RpcComponent = std::make_unique<RpcComponent>();
    m_GameData = std::make_unique<GameDataComponent>();
    m_ToastManager = std::make_unique<ToastManagerComponent>();
    m_ToastManager->SetToastLayer(engine::NodePath::Find(m_ContentRoot, QStringLiteral("Toast")));
    Dispatch::SetFailureNotice([toasts = m_ToastManager.get()](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const RpcError& e) {
            // A server that is gone or hangs: say so, like the sign-in does, rather than leave a
            // screen that silently stays as it was. Refusals of a live server are each screen's own.
            if (e.Code() == grpc::StatusCode::UNAVAILABLE || e.Code() == grpc::StatusCode::DEADLINE_EXCEEDED)
                toasts->Show(ToastManagerComponent::NetworkFailedText);
        } catch (...) {
        }
    });

    // An own fill or expiry is told wherever the player is.
    QObject::connect(m_GameData->live.get(), &LiveMarket::NoticeAdded, m_ToastManager.get(),
                     [toasts = m_ToastManager.get()](const QString& text) { toasts->Show(text); });

    platform::OverlayHost::Set(m_Engine.get(), engine::NodePath::Find(m_ContentRoot, QStringLiteral("Overlay")));
    // Screens that wait for the server hold the window's input and show the busy mark over it.
    InputHold::Instance().Attach(m_View.get(), m_Engine.get());

    m_EntryObject->rootItem = m_ContentRoot;
    m_EntryObject->builtinData = m_BuiltinData.get();
    m_EntryObject->rpcComponent = m_RpcComponent.get();
    m_EntryObject->gameData = m_GameData.get();
    m_EntryObject->toastManager = m_ToastManager.get();
    EntryObject::Current() = m_EntryObject.get();
}

void Shell::StartProcedures()
{
    auto procedures = CreateProcedures();
    if (procedures.empty()) {
        Log::Warning(QStringLiteral("No procedures are defined; the procedure machine is not started."));
        return;
    }
    fw::ProcedureComponent* machine = GameEntry::Procedure;
    const fw::ProcedureBase& first = *procedures.front();
    // The type is read before the list is moved away below, after which front() could not be used.
    // Through the reference typeid yields the dynamic type, ProcedureLaunch, and not
    // ProcedureBase.
    const std::type_index entry(typeid(first));
    if (!machine || !machine->Initialize(std::move(procedures), entry)) {
        Log::Error(QStringLiteral("Can not initialize the procedure machine."));
        return;
    }
    machine->AttachClock(engine::FrameClock::Instance());
    machine->StartProcedure();
}

void Shell::OnAboutToQuit()
{
    Dispatch::Run("Shell.OnAboutToQuit", [this] {
        if (m_RpcComponent)
            m_RpcComponent->OnApplicationQuit();
    });
}

bool Shell::Start()
{
    ApplyDataDirectory();
    if (!LoadBuildSettings())
        return false;
    // A malformed address would only show later as a screen that never loads.
    QString addressError;
    if (!BuildSettings::Instance().CheckAddresses(&addressError)) {
        Log::Error(QStringLiteral("Can not start: %1").arg(addressError));
        return false;
    }
    if (!CreateScene())
        return false;
    CreateComponents();

    GameEntry::Start();

    connect(qApp, &QCoreApplication::aboutToQuit, this, &Shell::OnAboutToQuit);

    if (!m_Options.automation.isEmpty()) {
        m_Automation = std::make_unique<AutomationServer>(m_View.get());
        QString error;
        if (!m_Automation->Listen(m_Options.automation, &error)) {
            Log::Error(QStringLiteral("Automation endpoint not started: %1").arg(error));
            m_Automation.reset();
        }
    }

    if (!m_Options.headless) {
        m_View->show();
    } else {
        // A window that is never shown gets no resize event, so its content would stay 0×0 and
        // the stage scaled to nothing: automation taps would all land on one point and
        // screenshots would be empty. The content takes the window's size as a shown one would.
        m_View->contentItem()->setSize(m_View->size());
    }

    engine::FrameClock::Instance()->Start();
    StartProcedures();
    return true;
}
