#include "framework/UIComponent.h"

#include "engine/DrawingLayer.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/UIFormLogic.h"
#include "framework/UIFormLogicRegistry.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace fw {

namespace {

// "Assets/GameMain/UI/UIForms/MainForm.qml" and "MainForm" both name the form "MainForm".
QString ShortName(const QString& assetName)
{
    const QString base = QFileInfo(assetName).completeBaseName();
    return base.isEmpty() ? assetName : base;
}

// An exception from a hook ends here with a log entry, so one failing form does not stop the open,
// close or update step around it.
template <class F> void Guard(const QString& assetName, const char* hook, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("UI form '%1' %2 failed: %3").arg(assetName, hook, e.what()));
    } catch (...) {
        Log::Error(QStringLiteral("UI form '%1' %2 failed.").arg(assetName, hook));
    }
}

void FillParent(QQuickItem* item, QQuickItem* parent)
{
    if (!item || !parent)
        return;
    QQmlProperty(item, QStringLiteral("anchors.fill")).write(QVariant::fromValue(parent));
}

} // namespace

UIComponent::Instance::Instance() = default;
UIComponent::Instance::Instance(Instance&&) noexcept = default;
// Move assignment does not delete the item it overwrites, so the target must already be moved from
// or empty. CloseUIForm keeps to this by moving an instance out of m_Open before erase shifts the
// later ones down.
UIComponent::Instance& UIComponent::Instance::operator=(Instance&&) noexcept = default;

// A moved-from instance has no logic and so leaves the item to its new holder.
UIComponent::Instance::~Instance()
{
    // The item goes before its logic: while an item is torn down it still signals (its children
    // leave it), and handlers the logic connected to those signals must find the logic alive.
    if (logic)
        delete item.data();
}

UIComponent::UIComponent(QObject* parent) : QObject(parent)
{
    connect(engine::FrameClock::Instance(), &engine::FrameClock::Tick, this,
            [this](float elapse, float realElapse) { Update(elapse, realElapse); });
}

UIComponent::~UIComponent()
{
    for (auto& [serial, loading] : m_Loading)
        loading.released = true;
    // Forms still open are destroyed here without OnClose; call Shutdown first where that hook
    // matters.
    m_Open.clear();
    m_Pool.clear();
    m_Graveyard.clear();
}

void UIComponent::SetEngine(QQmlEngine* engine)
{
    m_Engine = engine;
    // Cached components are tied to the engine they were created with. A request still waiting on
    // one fails in FinishLoading, unless the asset has been requested again in the meantime.
    m_Components.clear();
}

void UIComponent::SetInstanceRoot(QQuickItem* root)
{
    m_InstanceRoot = root;
    for (const auto& group : m_Groups) {
        if (QQuickItem* node = group->Node()) {
            node->setParentItem(root);
            // With no root the node becomes a child of this component, so it does not die with the
            // old root.
            node->setParent(root ? static_cast<QObject*>(root) : this);
            FillParent(node, root);
        }
    }
}

bool UIComponent::AddUIGroup(const QString& name, int depth)
{
    if (name.isEmpty() || HasUIGroup(name))
        return false;
    auto* node = new engine::DrawingLayer();
    node->setObjectName(QStringLiteral("UI Group - %1").arg(name));
    QQmlEngine::setObjectOwnership(node, QQmlEngine::CppOwnership);
    if (m_InstanceRoot) {
        node->setParent(m_InstanceRoot.data());
        node->setParentItem(m_InstanceRoot.data());
        FillParent(node, m_InstanceRoot.data());
    } else {
        node->setParent(this);
    }
    std::unique_ptr<UIGroup::Helper> helper = m_GroupHelperFactory ? m_GroupHelperFactory(node) : nullptr;
    if (!helper) {
        node->SetOverrideSorting(true);
        node->SetSortingOrder(depth);
    }
    m_Groups.push_back(std::make_unique<UIGroup>(name, depth, node, std::move(helper)));
    return true;
}

bool UIComponent::HasUIGroup(const QString& name) const
{
    return GetUIGroup(name) != nullptr;
}

UIGroup* UIComponent::GetUIGroup(const QString& name) const
{
    for (const auto& group : m_Groups)
        if (group->Name() == name)
            return group.get();
    return nullptr;
}

QList<UIGroup*> UIComponent::GetAllUIGroups() const
{
    QList<UIGroup*> groups;
    for (const auto& group : m_Groups)
        groups.append(group.get());
    return groups;
}

// Returns a serial in every case; errors are reported later through Fail, never by the return
// value. A pooled form is opened inside this call, so its hooks run before the caller has the
// serial.
int UIComponent::OpenUIForm(const QString& assetName, const QString& groupName, int priority, bool pauseCoveredUIForm,
                            std::any userData)
{
    const int serialId = ++m_Serial;
    Loading loading;
    loading.serialId = serialId;
    loading.priority = priority;
    loading.assetName = assetName;
    loading.groupName = groupName;
    loading.pauseCoveredUIForm = pauseCoveredUIForm;
    loading.userData = std::move(userData);
    loading.clock.start();

    UIGroup* group = GetUIGroup(groupName);
    if (!group) {
        auto& entry = m_Loading.emplace(serialId, std::move(loading)).first->second;
        // The error is stored, not raised, so that the caller holds the serial before the failure
        // arrives.
        entry.error = QStringLiteral("UI group '%1' does not exist.").arg(groupName);
        ScheduleFinish();
        return serialId;
    }

    // The pool is keyed by the asset name as given, so the long and the short name of one form do
    // not share instances. The instance leaves the pool before its hooks run, and a nested open of
    // the same asset cannot take it again.
    auto pooled = m_Pool.find(assetName);
    if (pooled != m_Pool.end() && !pooled->second.empty()) {
        Instance instance = std::move(pooled->second.back());
        pooled->second.pop_back();
        InternalOpen(std::move(instance), group, serialId, assetName, pauseCoveredUIForm, false,
                     std::move(loading.userData), 0);
        return serialId;
    }

    auto& entry = m_Loading.emplace(serialId, std::move(loading)).first->second;
    QQmlComponent* component = nullptr;
    if (!m_Engine) {
        entry.error = QStringLiteral("UI manager has no QML engine.");
    } else {
        IAssetLoader* loader = AssetLoader::Get();
        const QString path = loader ? loader->ResolvePath(assetName) : assetName;
        entry.path = path;
        if (path.isEmpty())
            entry.error = QStringLiteral("Asset '%1' can not be resolved.").arg(assetName);
        else
            component = ComponentFor(assetName, path);
    }
    // Even a compiled component is instantiated on a later turn, so the caller always sees the
    // form as loading first, whatever the engine had cached.
    if (!component || component->status() != QQmlComponent::Loading)
        ScheduleFinish();
    return serialId;
}

void UIComponent::PrepareUIForm(const QString& assetName)
{
    IAssetLoader* loader = AssetLoader::Get();
    const QString path = loader ? loader->ResolvePath(assetName) : assetName;
    if (m_Engine && !path.isEmpty())
        ComponentFor(assetName, path);
}

QQmlComponent* UIComponent::ComponentFor(const QString& assetName, const QString& path)
{
    if (QQmlComponent* cached = m_Components.value(assetName).data())
        return cached;
    // A resource path or a URL is used as it stands, such as qrc:/ui/A.qml; other paths, such as
    // ui/A.qml, are made absolute and turned into file URLs.
    const QUrl url = path.startsWith(QLatin1String("qrc:")) || path.contains(QLatin1String("://"))
                         ? QUrl(path)
                         : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto* component = new QQmlComponent(m_Engine.data(), this);
    m_Components.insert(assetName, component);
    connect(component, &QQmlComponent::statusChanged, this, [this, assetName](QQmlComponent::Status status) {
        if (status != QQmlComponent::Loading)
            OnComponentStatus(assetName);
    });
    // Caching and connecting come first because the status can change during loadUrl itself.
    component->loadUrl(url, QQmlComponent::Asynchronous);
    return component;
}

void UIComponent::OnComponentStatus(const QString& assetName)
{
    // One component can serve several requests, so the pass looks at all of m_Loading rather than
    // at this name.
    Q_UNUSED(assetName);
    ScheduleFinish();
}

void UIComponent::ScheduleFinish()
{
    // Many requests in one turn share a single pass. The timer has this component as its context
    // and does not fire after its destruction.
    if (m_FinishScheduled)
        return;
    m_FinishScheduled = true;
    QTimer::singleShot(0, this, [this] { FinishReadyLoads(); });
}

void UIComponent::FinishReadyLoads()
{
    // Reset before the work, so a request made by a hook during this pass schedules the next one.
    m_FinishScheduled = false;
    // Serials are copied out because FinishLoading changes m_Loading and its hooks may add to it.
    // Serials 1, 2, 3 with priorities 0, 5, 5 finish as 2, 3, 1.
    std::vector<std::pair<int, int>> order; // (priority, serial)
    for (const auto& [serial, loading] : m_Loading)
        order.emplace_back(loading.priority, serial);
    // Higher priority first; among equals, the order of the requests.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // A load still compiling puts itself back and finishes when its component reports.
    for (const auto& [priority, serial] : order)
        FinishLoading(serial);
}

void UIComponent::FinishLoading(int serialId)
{
    auto it = m_Loading.find(serialId);
    if (it == m_Loading.end())
        return;
    // The entry leaves m_Loading before any hook runs, so a form is never both loading and open.
    Loading loading = std::move(it->second);
    m_Loading.erase(it);
    // A request closed while loading ends here with no hook and no event.
    if (loading.released)
        return;
    if (!loading.error.isEmpty())
        return Fail(loading, loading.error);

    UIGroup* group = GetUIGroup(loading.groupName);
    QQmlComponent* component = m_Components.value(loading.assetName).data();
    if (!group || !component)
        return Fail(loading, QStringLiteral("UI form '%1' lost its group or component.").arg(loading.assetName));
    // Put back whole, the request keeps its serial and its running clock, so the reported duration
    // covers the full wait.
    if (component->status() == QQmlComponent::Loading) {
        m_Loading.emplace(serialId, std::move(loading));
        return;
    }
    if (component->isError()) {
        const QString errors = component->errorString().trimmed();
        // The failed component leaves the cache, so a later open of this asset compiles it again.
        m_Components.remove(loading.assetName);
        component->deleteLater();
        return Fail(loading, QStringLiteral("UI form '%1' failed to compile: %2").arg(loading.path, errors));
    }

    const QString name = ShortName(loading.assetName);
    std::unique_ptr<UIFormLogic> logic = UIFormLogicRegistry::Create(name);
    if (!logic)
        return Fail(loading, QStringLiteral("No form logic is registered for '%1'.").arg(name));

    // Splitting creation lets the item get its parent before completeCreate finishes the bindings
    // and runs Component.onCompleted, which can then already rely on the group node.
    QObject* object = component->beginCreate(m_Engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // beginCreate has to be matched by completeCreate even for an object that is about to be
        // deleted.
        if (object)
            component->completeCreate();
        delete object;
        return Fail(
            loading,
            QStringLiteral("UI form '%1' is not an item: %2").arg(loading.path, component->errorString().trimmed()));
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setObjectName(name + QStringLiteral("(Clone)"));
    item->setParent(group->Node());
    item->setParentItem(group->Node());
    component->completeCreate();
    if (component->isError())
        Log::Warning(QStringLiteral("UI form '%1': %2").arg(loading.path, component->errorString().trimmed()));

    Instance instance;
    instance.logic = std::move(logic);
    instance.item = item;
    InternalOpen(std::move(instance), group, serialId, loading.assetName, loading.pauseCoveredUIForm, true,
                 std::move(loading.userData), float(loading.clock.nsecsElapsed()) / 1e9f);
}

void UIComponent::Fail(Loading& loading, const QString& error)
{
    Log::Error(QStringLiteral("Open UI form failure, asset name '%1', group name '%2', error message '%3'.")
                   .arg(loading.path.isEmpty() ? loading.assetName : loading.path, loading.groupName, error));
    auto args = std::make_shared<UIFormEventArgs>(UIFormEventArgs::OpenUIFormFailureEventId);
    args->serialId = loading.serialId;
    args->assetName = loading.assetName;
    args->groupName = loading.groupName;
    args->errorMessage = error;
    args->userData = loading.userData;
    emit OpenUIFormFailed(loading.serialId, loading.assetName, error);
    Raise(std::move(args));
}

void UIComponent::InternalOpen(Instance instance, UIGroup* group, int serialId, const QString& assetName,
                               bool pauseCovered, bool isNew, std::any userData, float duration)
{
    UIFormLogic* logic = instance.logic.get();
    QQuickItem* item = instance.item.data();
    if (item && item->parentItem() != group->Node()) {
        item->setParent(group->Node());
        item->setParentItem(group->Node());
    }
    // A pooled logic still holds values from its last use, so each of these fields is set anew.
    // Adding the form to m_Open and to the group comes before the hooks, which can therefore look
    // it up.
    logic->m_AssetName = assetName;
    logic->m_Item = item;
    logic->m_Manager = this;
    logic->m_UIGroup = group;
    logic->m_SerialId = serialId;
    logic->m_PauseCoveredUIForm = pauseCovered;
    logic->m_DepthInUIGroup = 0;
    logic->m_UIGroupDepth = -1;
    logic->m_Paused = false;
    logic->m_Covered = false;
    m_Open.push_back(std::move(instance));
    group->AddUIForm(logic);

    // OnInit is handed userData itself; OnOpen gets this separate copy, so replacing the value in
    // one does not affect the other.
    const std::any openData = userData;
    if (isNew)
        Guard(logic->m_AssetName, "OnInit", [&] { logic->OnInit(userData); });
    else
        Guard(logic->m_AssetName, "OnRecycle", [&] { logic->OnRecycle(); });
    // A hook may close its own form; the steps left are then skipped, but the success event below
    // still goes out.
    if (IsValidUIForm(logic))
        Guard(logic->m_AssetName, "OnOpen", [&] { logic->OnOpen(openData); });
    if (IsValidUIForm(logic))
        group->Refresh();

    auto args = std::make_shared<UIFormEventArgs>(UIFormEventArgs::OpenUIFormSuccessEventId);
    args->serialId = serialId;
    args->assetName = logic->m_AssetName;
    args->groupName = group->Name();
    args->duration = duration;
    args->userData = userData;
    emit OpenUIFormSucceeded(serialId, args->assetName, duration);
    Raise(std::move(args));
}

void UIComponent::Raise(std::shared_ptr<UIFormEventArgs> args)
{
    if (m_Events)
        m_Events->Fire(this, std::move(args));
}

bool UIComponent::IsLoadingUIForm(int serialId) const
{
    const auto it = m_Loading.find(serialId);
    // A released request stays in the map until the next pass, but counts as no longer loading.
    return it != m_Loading.end() && !it->second.released;
}

bool UIComponent::IsLoadingUIForm(const QString& assetName) const
{
    for (const auto& [serial, loading] : m_Loading)
        if (!loading.released && loading.assetName == assetName)
            return true;
    return false;
}

bool UIComponent::HasUIForm(int serialId) const
{
    return GetUIForm(serialId) != nullptr;
}

bool UIComponent::HasUIForm(const QString& assetName) const
{
    return GetUIForm(assetName) != nullptr;
}

UIFormLogic* UIComponent::GetUIForm(int serialId) const
{
    for (const Instance& instance : m_Open)
        if (instance.logic->m_SerialId == serialId)
            return instance.logic.get();
    return nullptr;
}

UIFormLogic* UIComponent::GetUIForm(const QString& assetName) const
{
    for (const Instance& instance : m_Open)
        if (instance.logic->m_AssetName == assetName)
            return instance.logic.get();
    return nullptr;
}

QList<UIFormLogic*> UIComponent::GetUIForms(const QString& assetName) const
{
    QList<UIFormLogic*> forms;
    for (const Instance& instance : m_Open)
        if (instance.logic->m_AssetName == assetName)
            forms.append(instance.logic.get());
    return forms;
}

QList<UIFormLogic*> UIComponent::GetAllLoadedUIForms() const
{
    QList<UIFormLogic*> forms;
    for (const Instance& instance : m_Open)
        forms.append(instance.logic.get());
    return forms;
}

bool UIComponent::IsValidUIForm(const UIFormLogic* form) const
{
    // Only addresses are compared, so a pointer to a deleted form can be asked about without being
    // dereferenced.
    for (const Instance& instance : m_Open)
        if (instance.logic.get() == form)
            return true;
    return false;
}

void UIComponent::CloseUIForm(int serialId, std::any userData)
{
    auto loading = m_Loading.find(serialId);
    if (loading != m_Loading.end()) {
        // Only marked: FinishLoading drops the request later, and userData is not passed on.
        loading->second.released = true;
        return;
    }
    if (UIFormLogic* form = GetUIForm(serialId))
        CloseUIForm(form, std::move(userData));
}

void UIComponent::CloseUIForm(UIFormLogic* form, std::any userData)
{
    auto it = std::find_if(m_Open.begin(), m_Open.end(), [form](const Instance& i) { return i.logic.get() == form; });
    if (it == m_Open.end())
        return;
    // Taken out of m_Open before OnClose, so a second close from inside the hook finds nothing and
    // returns. The local instance keeps the form alive meanwhile.
    Instance instance = std::move(*it);
    m_Open.erase(it);
    UIGroup* group = form->m_UIGroup;
    const int serialId = form->m_SerialId;
    const QString assetName = form->m_AssetName;
    if (group)
        group->RemoveUIForm(form);
    Guard(assetName, "OnClose", [&] { form->OnClose(m_ShuttingDown, userData); });
    form->m_Available = false;
    form->m_Paused = false;
    form->m_Covered = false;
    if (group)
        group->Refresh();

    // The item moves from the group node to this component, so it no longer depends on the node's
    // lifetime. It is null if something else has already destroyed it.
    if (QQuickItem* item = instance.item.data()) {
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->setParent(this);
    }
    auto& pool = m_Pool[assetName];
    // The capacity is per asset name: at 2, a third closed instance goes to the graveyard. During
    // shutdown nothing is pooled.
    if (!m_ShuttingDown && instance.item && int(pool.size()) < m_InstanceCapacity) {
        pool.push_back(std::move(instance));
    } else {
        // The close may come from inside the form's own handler, so the form, item and logic
        // together, dies on a later turn.
        m_Graveyard.push_back(std::move(instance));
        QTimer::singleShot(0, this, [this] { m_Graveyard.clear(); });
    }

    auto args = std::make_shared<UIFormEventArgs>(UIFormEventArgs::CloseUIFormCompleteEventId);
    args->serialId = serialId;
    args->assetName = assetName;
    args->groupName = group ? group->Name() : QString();
    args->userData = userData;
    emit UIFormClosed(serialId, assetName);
    Raise(std::move(args));
}

void UIComponent::CloseAllLoadedUIForms(std::any userData)
{
    std::vector<int> serials;
    // Serials are kept, not iterators, because each close changes m_Open and a hook may close
    // others. Forms opened by those hooks are not in the list and stay open.
    for (const Instance& instance : m_Open)
        serials.push_back(instance.logic->m_SerialId);
    for (int serial : serials)
        if (UIFormLogic* form = GetUIForm(serial))
            CloseUIForm(form, userData);
}

void UIComponent::CloseAllLoadingUIForms()
{
    for (auto& [serial, loading] : m_Loading)
        loading.released = true;
}

void UIComponent::RefocusUIForm(UIFormLogic* form, std::any userData)
{
    if (!IsValidUIForm(form) || !form->m_UIGroup)
        return;
    form->m_UIGroup->RefocusUIForm(form);
    form->m_UIGroup->Refresh();
    if (IsValidUIForm(form))
        Guard(form->m_AssetName, "OnRefocus", [&] { form->OnRefocus(std::move(userData)); });
}

void UIComponent::Shutdown()
{
    // While set, the flag is passed to OnClose and keeps closed forms out of the pool. It is reset
    // at the end so that later opens and closes behave normally.
    m_ShuttingDown = true;
    CloseAllLoadingUIForms();
    CloseAllLoadedUIForms();
    m_Pool.clear();
    m_ShuttingDown = false;
}

void UIComponent::Update(float elapse, float realElapse)
{
    // The list is a snapshot: forms opened during the loop wait for the next tick. The validity
    // check must come before m_Available, as a form closed by an earlier OnUpdate may be gone.
    std::vector<UIFormLogic*> forms;
    forms.reserve(m_Open.size());
    for (const Instance& instance : m_Open)
        forms.push_back(instance.logic.get());
    for (UIFormLogic* form : forms)
        if (IsValidUIForm(form) && form->m_Available)
            Guard(form->m_AssetName, "OnUpdate", [&] { form->OnUpdate(elapse, realElapse); });
}

} // namespace fw
