#pragma once

#include "framework/EventComponent.h"
#include "framework/UIFormEventArgs.h"
#include "framework/UIGroup.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace fw {

class UIFormLogic;

// The UI manager: forms opened by asset into named groups, each instance named "<AssetName>(Clone)"
// under "UI Group - <group>" below the instance root. Opening is asynchronous (the QML is compiled
// off the caller's stack); a closed instance is kept hidden and reused by a later open of its asset.
class UIComponent : public QObject
{
    Q_OBJECT

  public:
    using GroupHelperFactory = std::function<std::unique_ptr<UIGroup::Helper>(QQuickItem* groupNode)>;

    explicit UIComponent(QObject* parent = nullptr);
    ~UIComponent() override;

    void SetEngine(QQmlEngine* engine);
    QQmlEngine* Engine() const { return m_Engine; }
    void SetInstanceRoot(QQuickItem* root);
    QQuickItem* InstanceRoot() const { return m_InstanceRoot; }
    // Closed instances kept per asset for reuse.
    void SetInstanceCapacity(int perAsset) { m_InstanceCapacity = perAsset; }
    // Called for every group added afterwards; the system uses it to attach its stacking helper.
    void SetGroupHelperFactory(GroupHelperFactory factory) { m_GroupHelperFactory = std::move(factory); }
    // Open and close events go to this bus (queued, as every event); without one only the signals fire.
    void SetEventComponent(EventComponent* events) { m_Events = events; }

    bool AddUIGroup(const QString& name, int depth = 0);
    bool HasUIGroup(const QString& name) const;
    UIGroup* GetUIGroup(const QString& name) const;
    QList<UIGroup*> GetAllUIGroups() const;

    // Returns the serial id at once; the form opens later (OpenUIFormSuccess) or fails (OpenUIFormFailure).
    int OpenUIForm(const QString& assetName, const QString& groupName, int priority = 0,
                   bool pauseCoveredUIForm = false, std::any userData = {});

    // Starts compiling a form's layout ahead of its first opening, on the QML engine's loader thread,
    // so the opening finds it ready. Nothing is opened or shown.
    void PrepareUIForm(const QString& assetName);

    bool IsLoadingUIForm(int serialId) const;
    bool IsLoadingUIForm(const QString& assetName) const;
    // Whether any form is still loading: one asked for has not opened yet.
    bool IsLoadingAny() const { return !m_Loading.empty(); }
    bool HasUIForm(int serialId) const;
    bool HasUIForm(const QString& assetName) const;
    UIFormLogic* GetUIForm(int serialId) const;
    UIFormLogic* GetUIForm(const QString& assetName) const;
    QList<UIFormLogic*> GetUIForms(const QString& assetName) const;
    QList<UIFormLogic*> GetAllLoadedUIForms() const;
    bool IsValidUIForm(const UIFormLogic* form) const;

    void CloseUIForm(int serialId, std::any userData = {});
    void CloseUIForm(UIFormLogic* form, std::any userData = {});
    void CloseAllLoadedUIForms(std::any userData = {});
    void CloseAllLoadingUIForms();
    void RefocusUIForm(UIFormLogic* form, std::any userData = {});

    // Closes everything as a shutdown (isShutdown = true) and drops the pool.
    void Shutdown();

    // Runs OnUpdate of every open form; connected to the frame clock, public for hosts without one.
    void Update(float elapse, float realElapse);

  signals:
    void OpenUIFormSucceeded(int serialId, const QString& assetName, float duration);
    void OpenUIFormFailed(int serialId, const QString& assetName, const QString& errorMessage);
    void UIFormClosed(int serialId, const QString& assetName);

  private:
    struct Loading
    {
        int serialId = 0;
        int priority = 0;
        QString assetName;
        QString groupName;
        bool pauseCoveredUIForm = false;
        std::any userData;
        QString path;
        QString error;         // set when the open is known to fail before any load
        bool released = false; // closed while loading: dropped when the load ends
        QElapsedTimer clock;
    };
    struct Instance
    {
        std::unique_ptr<UIFormLogic> logic;
        QPointer<QQuickItem> item;

        Instance();
        Instance(Instance&&) noexcept;
        Instance& operator=(Instance&&) noexcept;
        // Deletes the item before the logic: see the definition.
        ~Instance();
    };

    QQmlComponent* ComponentFor(const QString& assetName, const QString& path);
    void OnComponentStatus(const QString& assetName);
    void FinishLoading(int serialId);
    // Finishes every load that is ready, higher priority first, on the next turn of the loop.
    void ScheduleFinish();
    void FinishReadyLoads();
    void Fail(Loading& loading, const QString& error);
    void InternalOpen(Instance instance, UIGroup* group, int serialId, const QString& assetName, bool pauseCovered,
                      bool isNew, std::any userData, float duration);
    void Raise(std::shared_ptr<UIFormEventArgs> args);

    QPointer<QQmlEngine> m_Engine;
    QPointer<QQuickItem> m_InstanceRoot;
    int m_InstanceCapacity = 2;
    GroupHelperFactory m_GroupHelperFactory;
    QPointer<EventComponent> m_Events;
    int m_Serial = 0;
    bool m_FinishScheduled = false;
    bool m_ShuttingDown = false;

    std::vector<std::unique_ptr<UIGroup>> m_Groups;
    std::map<int, Loading> m_Loading;
    QHash<QString, QPointer<QQmlComponent>> m_Components;
    std::vector<Instance> m_Open;
    std::map<QString, std::vector<Instance>> m_Pool;
    std::vector<Instance> m_Graveyard;
};

} // namespace fw
