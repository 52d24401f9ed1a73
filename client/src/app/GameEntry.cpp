#include "core/GameEntry.h"

#include "ads/AdHelper.h"
#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "app/EntryObject.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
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
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SceneComponent.h"
#include "framework/SettingComponent.h"
#include "framework/SoundComponent.h"
#include "framework/UIComponent.h"
#include "framework/WebRequestComponent.h"
#include "platform/GameAnalytics.h"

#include <QQuickItem>

#include <type_traits>

namespace {
template <class T> T* FindFrameworkComponent()
{
    // The branch is chosen at compile time by base class, so FrameworkEntry::Get is not compiled
    // for a type outside that hierarchy.
    if constexpr (std::is_base_of_v<fw::FrameworkComponent, T>) {
        return fw::FrameworkEntry::Get<T>();
    } else {
        // The first object in the list that casts to T wins; no entry object or no match gives
        // null. The list holds plain QObject pointers, so the type has to be tested at run time.
        if (EntryObject* entry = EntryObject::Current())
            for (QObject* object : entry->otherFrameworkObjects)
                if (auto* typed = dynamic_cast<T*>(object))
                    return typed;
        return nullptr;
    }
}

// Depth-first, in child order, so the first item of that name in the tree wins.
QQuickItem* FindItemByName(QQuickItem* root, const QString& name)
{
    // Lets the caller pass an entry object without a root item and get null back.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = FindItemByName(child, name))
            return found;
    return nullptr;
}
} // namespace

void GameEntry::Start()
{
    InitBuiltinComponents();
    InitCustomComponents();
}

void GameEntry::InitBuiltinComponents()
{
    // Each lookup overwrites its pointer, even with null, so users such as DataTableExtension test
    // the pointer before they call through it.
    Base = FindFrameworkComponent<fw::BaseComponent>();
    Config = FindFrameworkComponent<fw::ConfigComponent>();
    DataNode = FindFrameworkComponent<fw::DataNodeComponent>();
    DataTable = FindFrameworkComponent<fw::DataTableComponent>();
    Debugger = FindFrameworkComponent<fw::DebuggerComponent>();
    Download = FindFrameworkComponent<fw::DownloadComponent>();
    Entity = FindFrameworkComponent<fw::EntityComponent>();
    Event = FindFrameworkComponent<fw::EventComponent>();
    FileSystem = FindFrameworkComponent<fw::FileSystemComponent>();
    Fsm = FindFrameworkComponent<fw::FsmComponent>();
    Localization = FindFrameworkComponent<fw::LocalizationComponent>();
    Network = FindFrameworkComponent<fw::NetworkComponent>();
    ObjectPool = FindFrameworkComponent<fw::ObjectPoolComponent>();
    Procedure = FindFrameworkComponent<fw::ProcedureComponent>();
    Resource = FindFrameworkComponent<fw::ResourceComponent>();
    Scene = FindFrameworkComponent<fw::SceneComponent>();
    Setting = FindFrameworkComponent<fw::SettingComponent>();
    Sound = FindFrameworkComponent<fw::SoundComponent>();
    UI = FindFrameworkComponent<fw::UIComponent>();
    WebRequest = FindFrameworkComponent<fw::WebRequestComponent>();
}

void GameEntry::InitCustomComponents()
{
    EntryObject* entry = EntryObject::Current();
    // Returning here also skips the server address, analytics and ads below, not just the
    // component pointers.
    if (!entry) {
        Log::Error(QStringLiteral("The entry object is missing; system components are not set."));
        return;
    }
    BuiltinData = entry->builtinData;
    RpcComponent = entry->rpcComponent;
    GameData = entry->gameData;
    ToastManager = entry->toastManager;

    // The tutorial needs the layer itself, not its canvas.
    QQuickItem* guideCanvas = FindItemByName(entry->rootItem, QStringLiteral("GuideCanvas"));
    // Cleared first so that a layer found by an earlier call does not survive when the present
    // tree has none.
    GuideObject = nullptr;
    if (guideCanvas)
        for (QQuickItem* child : engine::NodePath::NamedChildren(guideCanvas))
            if (child->objectName() == QStringLiteral("GuideLayer")) {
                GuideObject = child;
                break;
            }
    // A missing guide layer is logged but does not stop the rest of the start-up.
    if (!GuideObject)
        Log::Error(QStringLiteral("Can not find the guide layer 'GuideCanvas/GuideLayer' in the first scene."));

    LocateServer();
    platform::GameAnalytics::Instance().Start(BuildSettings::Instance().GameAnalyticsAppId(), QStringLiteral("Taptap"));
    AdHelper::Init();
}

void GameEntry::LocateServer()
{
    const QString text = BuildSettings::Instance().ServerAddress();
    QString error;
    if (const std::optional<HostPort> address = BuildSettings::ParseServerAddress(text, &error)) {
        Constant::Setting::ServerIp = address->UrlHost();
        Constant::Setting::ServerGamePort = address->PortOr(Constant::Setting::GamePort);
        Constant::Setting::ServerApiPort = address->port ? *address->port + 1 : Constant::Setting::ApiPort;
    } else if (!text.trimmed().isEmpty()) {
        // The shell refuses to start with such an address; a caller that skipped it keeps loopback.
        Log::Error(QStringLiteral("Server address not used: %1").arg(error));
    }
    Log::Info(QStringLiteral("ServerIp: %1").arg(Constant::Setting::ServerIp));
}
