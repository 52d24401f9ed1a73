/*
 * Loads and unloads QML scenes by asset name, doing the real work in Update rather than in the
 * calls that ask for it. LoadScene queues a record in m_Pending; StartPending resolves its path
 * and moves it to m_Compiling, and the component's status signal then leads to Instantiate, which
 * enters the object in m_Loaded. UnloadScene only marks the name in m_Unloading, and the next
 * Update removes it. Both requests ask the clock for a turn, so without a clock nothing advances
 * until Update is called by hand. Outcomes are fired as events carrying the caller's userData.
 */
#include "framework/SceneComponent.h"

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/LoadSceneFailureEventArgs.h"
#include "framework/LoadSceneSuccessEventArgs.h"
#include "framework/LoadSceneUpdateEventArgs.h"
#include "framework/UnloadSceneFailureEventArgs.h"
#include "framework/UnloadSceneSuccessEventArgs.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>

namespace fw {

SceneComponent::SceneComponent(QObject* parent) : FrameworkComponent(parent)
{
    AttachClock(engine::FrameClock::Instance());
}

// The clock goes first so no Update runs during teardown. Scenes and half-compiled components must
// be gone before the engine they depend on. A scene already destroyed elsewhere, for example with
// its scene root, reads as null here and deleting null does nothing.
SceneComponent::~SceneComponent()
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    for (const QPointer<QObject>& scene : std::as_const(m_Loaded))
        delete scene.data();
    m_Loaded.clear();
    for (const auto& loading : std::as_const(m_Compiling))
        delete loading->component;
    m_Compiling.clear();
    // Null when the engine was supplied from outside; that one is left to its owner.
    delete m_OwnEngine;
}

// Old connections are cut before new ones are made, otherwise attaching twice would run Update
// twice per tick. The clock is held as a plain pointer, so it has to outlive this component or be
// detached with null.
void SceneComponent::AttachClock(engine::FrameClock* clock)
{
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    m_Clock = clock;
    if (!clock)
        return;
    m_Tick = connect(clock, &engine::FrameClock::Tick, this, &SceneComponent::Update);
    // A requested turn runs the same work as a tick; the zero times don't matter because Update
    // ignores both arguments.
    m_Turn = connect(clock, &engine::FrameClock::Turn, this, [this] { Update(0.0f, 0.0f); });
}

IAssetLoader* SceneComponent::Loader() const
{
    return m_Loader ? m_Loader : AssetLoader::Get();
}

// m_Engine is a guarded pointer, so an outside engine that has been destroyed also reads as null
// and gets replaced by an own one here.
QQmlEngine* SceneComponent::EnsureEngine()
{
    if (!m_Engine) {
        m_OwnEngine = new QQmlEngine();
        m_Engine = m_OwnEngine;
    }
    return m_Engine;
}

// A scene marked for unloading stays in m_Loaded until the next Update, so the second test is what
// makes it count as gone at once.
bool SceneComponent::SceneIsLoaded(const QString& sceneAssetName) const
{
    return m_Loaded.contains(sceneAssetName) && !m_Unloading.contains(sceneAssetName);
}

// Loading covers two stages: queued in m_Pending, where names are searched one by one, and
// compiling in m_Compiling.
bool SceneComponent::SceneIsLoading(const QString& sceneAssetName) const
{
    return m_Compiling.contains(sceneAssetName) || std::any_of(m_Pending.begin(), m_Pending.end(), [&](const auto& l) {
               return l->assetName == sceneAssetName;
           });
}

bool SceneComponent::SceneIsUnloading(const QString& sceneAssetName) const
{
    return m_Unloading.contains(sceneAssetName);
}

QStringList SceneComponent::GetLoadedSceneAssetNames() const
{
    return m_LoadedOrder;
}

// Queued names come first in request order, then the compiling ones in the hash's unspecified
// order.
QStringList SceneComponent::GetLoadingSceneAssetNames() const
{
    QStringList names;
    for (const auto& l : m_Pending)
        names.append(l->assetName);
    names.append(m_Compiling.keys());
    return names;
}

QStringList SceneComponent::GetUnloadingSceneAssetNames() const
{
    return m_Unloading.keys();
}

// Null also for a scene waiting to be unloaded, or one whose object was destroyed by something
// else.
QObject* SceneComponent::GetSceneObject(const QString& sceneAssetName) const
{
    return SceneIsLoaded(sceneAssetName) ? m_Loaded.value(sceneAssetName).data() : nullptr;
}

void SceneComponent::LoadScene(const QString& sceneAssetName, int priority, std::any userData)
{
    auto loading = std::make_shared<Loading>();
    loading->assetName = sceneAssetName;
    loading->priority = priority;
    loading->sequence = m_NextSequence++;
    loading->userData = std::move(userData);
    // Started at the request, so the reported duration includes the time spent in the queue.
    loading->since.start();

    QString refusal;
    if (SceneIsUnloading(sceneAssetName))
        refusal = QStringLiteral("Scene asset '%1' is being unloaded.");
    else if (SceneIsLoaded(sceneAssetName))
        refusal = QStringLiteral("Scene asset '%1' is already loaded.");
    else if (SceneIsLoading(sceneAssetName))
        refusal = QStringLiteral("Scene asset '%1' is being loaded.");
    if (!refusal.isEmpty()) {
        FailLoad(loading, refusal.arg(sceneAssetName));
        return;
    }
    m_Pending.push_back(std::move(loading));
    if (m_Clock)
        m_Clock->RequestTurn();
}

void SceneComponent::UnloadScene(const QString& sceneAssetName, std::any userData)
{
    QString refusal;
    if (SceneIsUnloading(sceneAssetName))
        refusal = QStringLiteral("Scene asset '%1' is being unloaded.");
    else if (SceneIsLoading(sceneAssetName))
        refusal = QStringLiteral("Scene asset '%1' is being loaded.");
    else if (!SceneIsLoaded(sceneAssetName))
        refusal = QStringLiteral("Scene asset '%1' is not loaded yet.");
    if (!refusal.isEmpty()) {
        Log::Warning(refusal.arg(sceneAssetName));
        auto failure = std::make_shared<UnloadSceneFailureEventArgs>();
        failure->SceneAssetName = sceneAssetName;
        failure->UserData = std::move(userData);
        Fire(failure);
        return;
    }
    // The ordered list drops the name now, while m_Loaded keeps the object until Update takes it
    // out.
    m_LoadedOrder.removeAll(sceneAssetName);
    m_Unloading.insert(sceneAssetName, std::move(userData));
    if (m_Clock)
        m_Clock->RequestTurn();
}

// The marked names are moved out before the loop, so an UnloadScene call from an event handler
// fills a fresh hash instead of changing the one being walked.
void SceneComponent::Update(float, float)
{
    // Unloads go first so a scene unloaded and loaded again in one frame gets a fresh instance.
    const QHash<QString, std::any> unloading = std::exchange(m_Unloading, {});
    for (auto it = unloading.cbegin(); it != unloading.cend(); ++it) {
        // Deferred deletion lets code of the scene that is still on the call stack finish first.
        if (QObject* scene = m_Loaded.take(it.key()).data())
            scene->deleteLater();
        auto success = std::make_shared<UnloadSceneSuccessEventArgs>();
        success->SceneAssetName = it.key();
        success->UserData = it.value();
        Fire(success);
    }
    StartPending();
}

// Swapping the queue out means a LoadScene made while this loop runs waits for the next turn and
// can't invalidate the iteration.
void SceneComponent::StartPending()
{
    std::vector<std::shared_ptr<Loading>> due;
    due.swap(m_Pending);
    // Higher priority starts first and equals keep their request order: A(0), B(5), C(5) start as
    // B, C, A.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->priority > b->priority; });
    for (const std::shared_ptr<Loading>& loading : due) {
        IAssetLoader* loader = Loader();
        const QString path = loader ? loader->ResolvePath(loading->assetName) : QString();
        if (path.isEmpty()) {
            FailLoad(loading, loader
                                  ? QStringLiteral("Scene asset name '%1' is invalid.").arg(loading->assetName)
                                  : QStringLiteral("There is no asset loader for scene '%1'.").arg(loading->assetName));
            continue;
        }
        if (!QFileInfo(path).isFile()) {
            FailLoad(loading, QStringLiteral("Scene asset '%1' does not exist at '%2'.").arg(loading->assetName, path));
            continue;
        }
        const QString name = loading->assetName;
        loading->component =
            new QQmlComponent(EnsureEngine(), QUrl::fromLocalFile(path), QQmlComponent::Asynchronous, this);
        // Registered before the signals are connected, because both handlers find their record by
        // name and ignore names that aren't here.
        m_Compiling.insert(name, loading);
        connect(loading->component, &QQmlComponent::progressChanged, this,
                [this, name](qreal progress) { OnProgress(name, progress); });
        connect(loading->component, &QQmlComponent::statusChanged, this, [this, name] { OnStatusChanged(name); });
        // A document the engine has compiled before can be ready without ever signalling.
        if (!loading->component->isLoading())
            OnStatusChanged(name);
    }
}

// Only rising values are passed on. lastProgress starts at -1, so a first report of 0 counts: 0,
// 0.5, 0.5, 1 gives three events.
void SceneComponent::OnProgress(const QString& assetName, qreal progress)
{
    const std::shared_ptr<Loading> loading = m_Compiling.value(assetName);
    if (!loading || float(progress) <= loading->lastProgress)
        return;
    loading->lastProgress = float(progress);
    auto update = std::make_shared<LoadSceneUpdateEventArgs>();
    update->SceneAssetName = assetName;
    update->Progress = float(progress);
    update->UserData = loading->userData;
    Fire(update);
}

// Can be reached by the signal and by the direct call in StartPending. Whichever finishes the load
// removes the entry, so a later call finds nothing and returns.
void SceneComponent::OnStatusChanged(const QString& assetName)
{
    const std::shared_ptr<Loading> loading = m_Compiling.value(assetName);
    if (!loading)
        return;
    if (loading->component->isError()) {
        // Removed before the failure is fired, so a handler that asks for the same scene again
        // isn't refused as still loading. The local shared pointer keeps the record alive.
        m_Compiling.remove(assetName);
        FailLoad(loading, loading->component->errorString().trimmed());
        loading->component->deleteLater();
        return;
    }
    if (loading->component->isReady())
        Instantiate(loading);
}

// Creation is split in two so that ownership, name and parent are in place before completeCreate
// runs the document's completion handlers.
void SceneComponent::Instantiate(const std::shared_ptr<Loading>& loading)
{
    m_Compiling.remove(loading->assetName);
    QQmlComponent* component = loading->component;
    // Scheduled up front to cover each return path. The component stays usable below because the
    // deletion waits for the event loop, which matters as this may run inside one of its own
    // signals.
    component->deleteLater();

    QObject* scene = component->beginCreate(m_Engine->rootContext());
    if (!scene) {
        FailLoad(loading, component->errorString().trimmed());
        return;
    }
    // Keeps the QML garbage collector from destroying a scene that only C++ still refers to.
    QQmlEngine::setObjectOwnership(scene, QQmlEngine::CppOwnership);
    // A document without its own objectName is named after its file:
    // "Assets/GameMain/Scenes/Menu.qml" becomes "Menu".
    if (scene->objectName().isEmpty())
        scene->setObjectName(QFileInfo(loading->assetName).completeBaseName());
    if (auto* item = qobject_cast<QQuickItem*>(scene); item && m_SceneRoot) {
        // The two parents are separate: the first governs lifetime, the second places the item in
        // the visual tree.
        item->setParent(m_SceneRoot);
        item->setParentItem(m_SceneRoot);
    } else {
        scene->setParent(this);
    }
    component->completeCreate();
    if (component->isError()) {
        delete scene;
        FailLoad(loading, component->errorString().trimmed());
        return;
    }

    // Recorded before any event is fired, so a success handler can already fetch the scene with
    // GetSceneObject.
    m_Loaded.insert(loading->assetName, scene);
    m_LoadedOrder.append(loading->assetName);
    // Sends the closing update of 1 before success unless OnProgress has already reported it, as
    // can happen with a document compiled earlier.
    if (loading->lastProgress < 1) {
        loading->lastProgress = 1;
        auto update = std::make_shared<LoadSceneUpdateEventArgs>();
        update->SceneAssetName = loading->assetName;
        update->Progress = 1;
        update->UserData = loading->userData;
        Fire(update);
    }
    auto success = std::make_shared<LoadSceneSuccessEventArgs>();
    success->SceneAssetName = loading->assetName;
    success->Duration = float(loading->since.nsecsElapsed()) / 1e9f;
    success->UserData = loading->userData;
    Fire(success);
}

// Serves refused requests as well as later failures. It doesn't touch the queues, so callers must
// have taken the record out of them first.
void SceneComponent::FailLoad(const std::shared_ptr<Loading>& loading, const QString& errorMessage)
{
    Log::Warning(QStringLiteral("Scene '%1' can not be loaded: %2").arg(loading->assetName, errorMessage));
    auto failure = std::make_shared<LoadSceneFailureEventArgs>();
    failure->SceneAssetName = loading->assetName;
    failure->ErrorMessage = errorMessage;
    failure->UserData = loading->userData;
    Fire(failure);
}

void SceneComponent::Fire(std::shared_ptr<GameEventArgs> args)
{
    if (m_Events)
        m_Events->Fire(this, std::move(args));
}

} // namespace fw
