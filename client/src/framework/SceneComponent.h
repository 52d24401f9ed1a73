#pragma once

#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <any>
#include <memory>
#include <vector>

class QQmlComponent;

namespace engine {
class FrameClock;
}

namespace fw {

class IAssetLoader;

// Scenes are QML documents ("Assets/GameMain/Scenes/Menu.qml") compiled asynchronously with the shared
// engine and placed under the scene root. Results go to the event bus: LoadSceneSuccess/Failure/Update/
// DependencyAsset and UnloadSceneSuccess/Failure. Progress is the QML compiler's; scenes have no
// separately loaded dependencies, so no dependency event is raised.
class SceneComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit SceneComponent(QObject* parent = nullptr);
    ~SceneComponent() override;

    QString Name() const override { return QStringLiteral("Scene"); }

    // Without an engine the component makes its own on first use.
    void SetEngine(QQmlEngine* engine) { m_Engine = engine; }
    QQmlEngine* Engine() const { return m_Engine; }
    // Loaded scenes become children of this item; without one they have no visual parent.
    void SetSceneRoot(QQuickItem* root) { m_SceneRoot = root; }
    QQuickItem* SceneRoot() const { return m_SceneRoot; }
    void SetAssetLoader(IAssetLoader* loader) { m_Loader = loader; }
    void SetEventComponent(EventComponent* events) { m_Events = events; }

    bool SceneIsLoaded(const QString& sceneAssetName) const;
    bool SceneIsLoading(const QString& sceneAssetName) const;
    bool SceneIsUnloading(const QString& sceneAssetName) const;
    QStringList GetLoadedSceneAssetNames() const;
    QStringList GetLoadingSceneAssetNames() const;
    QStringList GetUnloadingSceneAssetNames() const;
    // The root object of a loaded scene, else null.
    QObject* GetSceneObject(const QString& sceneAssetName) const;

    // A scene already loaded, loading or unloading is refused with a warning and a failure event.
    void LoadScene(const QString& sceneAssetName, int priority = 0, std::any userData = {});
    // Only a loaded scene can be unloaded; it is destroyed on the next frame.
    void UnloadScene(const QString& sceneAssetName, std::any userData = {});

    // Attached to the process-wide frame clock on construction; null detaches (tests then call Update).
    void AttachClock(engine::FrameClock* clock);
    void Update(float elapseSeconds, float realElapseSeconds);

  private:
    struct Loading
    {
        QString assetName;
        int priority = 0;
        quint64 sequence = 0;
        std::any userData;
        QElapsedTimer since;
        QQmlComponent* component = nullptr;
        float lastProgress = -1;
    };

    void StartPending();
    void OnStatusChanged(const QString& assetName);
    void OnProgress(const QString& assetName, qreal progress);
    void Instantiate(const std::shared_ptr<Loading>& loading);
    void FailLoad(const std::shared_ptr<Loading>& loading, const QString& errorMessage);
    void Fire(std::shared_ptr<GameEventArgs> args);
    IAssetLoader* Loader() const;
    QQmlEngine* EnsureEngine();

    QPointer<QQmlEngine> m_Engine;
    QQmlEngine* m_OwnEngine = nullptr; // only when none was given; deleted after the scenes it made
    QPointer<QQuickItem> m_SceneRoot;
    IAssetLoader* m_Loader = nullptr;
    QPointer<EventComponent> m_Events;
    QMetaObject::Connection m_Tick;
    QMetaObject::Connection m_Turn;
    engine::FrameClock* m_Clock = nullptr;

    std::vector<std::shared_ptr<Loading>> m_Pending;
    QHash<QString, std::shared_ptr<Loading>> m_Compiling;
    QHash<QString, QPointer<QObject>> m_Loaded;
    QStringList m_LoadedOrder;
    QHash<QString, std::any> m_Unloading;
    quint64 m_NextSequence = 0;
};

} // namespace fw
