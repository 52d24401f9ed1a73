#pragma once

#include "app/LaunchOptions.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <vector>

class QQmlEngine;
class QQuickView;
class QQuickWindow;

namespace fw {
class FrameworkComponent;
class UIComponent;
} // namespace fw

class BuiltinDataComponent;
class RpcComponent;
class GameDataComponent;
class ToastManagerComponent;
class AutomationServer;
struct EntryObject;

// The application around the procedures: one QML engine, the phone-shaped window with the first
// scene's node tree, every framework component and the system's own, then GameEntry::Start, the
// frame clock and the procedure machine.
//
// Node tree of the first scene (object names):
//   Framework/Builtin/UI/UI Form Instances  where the UI manager puts its groups
//   Scene                                    root of loaded scenes, drawn under the forms
//   Canvas                                   the root drawing layer
//   GuideCanvas/GuideLayer                   tutorial layer, inactive, above all forms
//   Toast                                    toast lines, above the forms
//   Overlay                                  full-screen views of the platform stand-ins
class Shell : public QObject
{
    Q_OBJECT
  public:
    static constexpr int DesignWidth = 1080;
    static constexpr int DesignHeight = 1920;

    explicit Shell(LaunchOptions options, QObject* parent = nullptr);
    ~Shell() override;

    // Builds everything and starts the machine; false (logged) when the first scene cannot be made.
    bool Start();

    QQmlEngine* Engine() const { return m_Engine.get(); }
    QQuickWindow* Window() const;
    // The 1080×1920 design item; every node path starts here.
    QQuickItem* ContentRoot() const { return m_ContentRoot; }
    const LaunchOptions& Options() const { return m_Options; }

    // The packaged assets folder (ZISHI_ASSETS, else assets/ next to the program).
    static QString PackageAssetsPath();

  private:
    void ApplyDataDirectory();
    bool LoadBuildSettings();
    bool CreateScene();
    void CreateComponents();
    void ConfigureComponents();
    void StartProcedures();
    void OnAboutToQuit();

    LaunchOptions m_Options;
    std::unique_ptr<QQmlEngine> m_Engine;
    std::unique_ptr<QQuickView> m_View;
    std::unique_ptr<QQuickWindow> m_HeadlessWindow;
    QPointer<QQuickItem> m_ContentRoot;
    std::vector<std::unique_ptr<fw::FrameworkComponent>> m_FrameworkComponents;
    std::unique_ptr<fw::UIComponent> m_UI;
    std::unique_ptr<BuiltinDataComponent> m_BuiltinData;
    std::unique_ptr<RpcComponent> m_RpcComponent;
    std::unique_ptr<GameDataComponent> m_GameData;
    std::unique_ptr<ToastManagerComponent> m_ToastManager;
    std::unique_ptr<EntryObject> m_EntryObject;
    std::unique_ptr<AutomationServer> m_Automation;
};
