#pragma once

class QQuickItem;

namespace fw {
class BaseComponent;
class ConfigComponent;
class DataNodeComponent;
class DataTableComponent;
class DebuggerComponent;
class DownloadComponent;
class EntityComponent;
class EventComponent;
class FileSystemComponent;
class FsmComponent;
class LocalizationComponent;
class NetworkComponent;
class ObjectPoolComponent;
class ProcedureComponent;
class ResourceComponent;
class SceneComponent;
class SettingComponent;
class SoundComponent;
class UIComponent;
class WebRequestComponent;
} // namespace fw

class BuiltinDataComponent;
class RpcComponent;
class GameDataComponent;
class ToastManagerComponent;

// The registry through which any code reaches the framework's components and the system's own.
// Filled once at start-up (Start), never changed afterwards; the pointers are owned elsewhere
// (the application shell), so the registry only borrows them.
class GameEntry
{
public:
    static inline fw::BaseComponent* Base = nullptr;
    static inline fw::ConfigComponent* Config = nullptr;
    static inline fw::DataNodeComponent* DataNode = nullptr;
    static inline fw::DataTableComponent* DataTable = nullptr;
    static inline fw::DebuggerComponent* Debugger = nullptr;
    static inline fw::DownloadComponent* Download = nullptr;
    static inline fw::EntityComponent* Entity = nullptr;
    static inline fw::EventComponent* Event = nullptr;
    static inline fw::FileSystemComponent* FileSystem = nullptr;
    static inline fw::FsmComponent* Fsm = nullptr;
    static inline fw::LocalizationComponent* Localization = nullptr;
    static inline fw::NetworkComponent* Network = nullptr;
    static inline fw::ObjectPoolComponent* ObjectPool = nullptr;
    static inline fw::ProcedureComponent* Procedure = nullptr;
    static inline fw::ResourceComponent* Resource = nullptr;
    static inline fw::SceneComponent* Scene = nullptr;
    static inline fw::SettingComponent* Setting = nullptr;
    static inline fw::SoundComponent* Sound = nullptr;
    static inline fw::UIComponent* UI = nullptr;
    static inline fw::WebRequestComponent* WebRequest = nullptr;

    static inline BuiltinDataComponent* BuiltinData = nullptr;
    static inline ::RpcComponent* RpcComponent = nullptr;
    static inline GameDataComponent* GameData = nullptr;
    static inline ToastManagerComponent* ToastManager = nullptr;
    static inline QQuickItem* GuideObject = nullptr;

    // Run once by the shell when the entry object starts.
    static void Start();
    static void InitBuiltinComponents();
    static void InitCustomComponents();
    static void LocateServer();
};
