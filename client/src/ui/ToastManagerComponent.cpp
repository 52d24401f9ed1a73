#include "ui/ToastManagerComponent.h"

#include "core/GameEntry.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/LocalizationComponent.h"
#include "ui/Dispatch.h"
#include "ui/ToastLineItem.h"

#include <QFileInfo>

#include <algorithm>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

ToastManagerComponent::ToastManagerComponent(QObject* parent) : QObject(parent)
{
    // Real time, so toasts still rise and go while a dialog pauses the game.
    m_Tick = connect(engine::FrameClock::Instance(), &engine::FrameClock::Tick, this, [this](float, float realElapse) {
        // A frame after a stall (a loaded machine) would otherwise move a toast shown at its end past
        // its whole second of life before it was ever drawn; at most half of it goes in one frame.
        constexpr float LongestStep = 0.5f;
        Dispatch::Run("ToastManager.Tick", [&] { Tick(std::min(realElapse, LongestStep)); });
    });
}

ToastManagerComponent::~ToastManagerComponent()
{
    // The items are children of the layer, not of this object, so they would outlive it; Item() is
    // null for those the layer has already destroyed.
    for (auto& line : m_Lines)
        if (line->Item())
            delete line->Item();
}

void ToastManagerComponent::SetToastLayer(QQuickItem* layer)
{
    m_Layer = layer;
}

void ToastManagerComponent::SetTemplate(QQmlEngine* engine, const QString& qmlFilePath)
{
    if (m_Template)
        m_Template->deleteLater();
    // A relative path is made absolute against the working directory, because the URL of a local
    // file needs a full path.
    m_Template = new QQmlComponent(engine, QUrl::fromLocalFile(QFileInfo(qmlFilePath).absoluteFilePath()),
                                   QQmlComponent::PreferSynchronous, this);
    if (m_Template->isError())
        Log::Error(
            QStringLiteral("Toast template '%1' is invalid: %2").arg(qmlFilePath, m_Template->errorString().trimmed()));
}

void ToastManagerComponent::Show(const QString& content)
{
    if (!m_Template && m_Layer && qmlEngine(m_Layer)) {
        const QString asset = QStringLiteral("Assets/GameMain/UI/Common/ToastLine.qml");
        fw::IAssetLoader* loader = fw::AssetLoader::Get();
        SetTemplate(qmlEngine(m_Layer), loader ? loader->ResolvePath(asset) : asset);
    }
    if (!m_Layer || !m_Template || !m_Template->isReady()) {
        Log::Warning(QStringLiteral("Toast not shown, no toast layer or template: %1").arg(content));
        return;
    }
    QQmlContext* context = qmlContext(m_Layer);
    QObject* object = m_Template->beginCreate(context ? context : m_Template->engine()->rootContext());
    auto* line = qobject_cast<QQuickItem*>(object);
    if (!line) {
        if (object)
            m_Template->completeCreate();
        delete object;
        Log::Error(QStringLiteral("Toast template is not an item."));
        return;
    }
    QQmlEngine::setObjectOwnership(line, QQmlEngine::CppOwnership);
    line->setObjectName(QStringLiteral("ToastLine(Clone)"));
    line->setParent(m_Layer.data());
    line->setParentItem(m_Layer.data());
    m_Template->completeCreate();
    auto toast = std::make_unique<ToastLineItem>(line);
    toast->SetText(content);
    // The first frame's progress lands at once, as every timed sequence here does.
    toast->Advance(0);
    m_Lines.push_back(std::move(toast));
    engine::FrameClock::Keep(m_Demand, true);
}

void ToastManagerComponent::ShowLocalization(const QString& key)
{
    // Without a localization component the key itself is shown, so the message is not lost.
    Show(GameEntry::Localization ? GameEntry::Localization->GetString(key) : key);
}

void ToastManagerComponent::ShowError(int code)
{
    ShowLocalization(QStringLiteral("Common.Error.") + QString::number(code));
}

std::vector<QQuickItem*> ToastManagerComponent::Lines() const
{
    // An entry whose item was destroyed stays in m_Lines until the next Tick, so it is skipped
    // here.
    std::vector<QQuickItem*> lines;
    for (const auto& line : m_Lines)
        if (line->Item())
            lines.push_back(line->Item());
    return lines;
}

void ToastManagerComponent::Tick(float elapse)
{
    for (auto it = m_Lines.begin(); it != m_Lines.end();) {
        if ((*it)->Advance(elapse)) {
            ++it;
            continue;
        }
        if (QQuickItem* item = (*it)->Item()) {
            item->setVisible(false);
            item->setParentItem(nullptr);
            item->deleteLater();
        }
        it = m_Lines.erase(it);
    }
    engine::FrameClock::Keep(m_Demand, !m_Lines.empty());
}
