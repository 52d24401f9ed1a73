#include "ui/UGuiForm.h"

#include "core/GameEntry.h"
#include "engine/DrawingLayer.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "engine/Routine.h"
#include "framework/LocalizationComponent.h"
#include "ui/Dispatch.h"
#include "ui/EventListener.h"
#include "ui/Loc.h"
#include "ui/Theme.h"
#include "ui/UIExtension.h"

#include <QFontDatabase>
#include <QMetaProperty>
#include <QQmlProperty>
#include <QQuickItem>

namespace {

bool HasProperty(const QObject* object, const char* name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

void ApplyFont(QQuickItem* item, const QFont& mainFont)
{
    // The property hands out a copy, so the changed font has to be written back; only the family
    // is replaced, and size and weight stay as the layout set them.
    QFont font = item->property("font").value<QFont>();
    font.setFamilies({mainFont.family()});
    item->setProperty("font", font);
}

void LocalizeItem(QQuickItem* item, const std::optional<QFont>& mainFont)
{
    // Having both properties is what marks an item as text, whatever its type; without a main font
    // the layout's own font stays.
    if (mainFont && HasProperty(item, "text") && HasProperty(item, "font"))
        ApplyFont(item, *mainFont);
    if (const Loc* loc = Loc::Of(item))
        loc->Apply();
    for (QQuickItem* child : engine::NodePath::Children(item))
        LocalizeItem(child, mainFont);
}

void FillParent(QQuickItem* item)
{
    // Binding the anchor rather than copying the size keeps the item filling its parent when that
    // is resized later.
    if (item && item->parentItem())
        QQmlProperty(item, QStringLiteral("anchors.fill")).write(QVariant::fromValue(item->parentItem()));
}

} // namespace

UGuiForm::UGuiForm() : m_Routines(std::make_unique<engine::RoutineRunner>()) {}

UGuiForm::~UGuiForm() = default;

void UGuiForm::SetMainFont(const QFont& font)
{
    const QString family = font.family();
    // A refused font returns before anything is stored, so the previous main font and the theme's
    // family stay in force.
    if (family.isEmpty() || !QFontDatabase::families().contains(family)) {
        Log::Error(QStringLiteral("Main font is invalid."));
        return;
    }
    s_MainFont = font;
    Theme::Instance()->SetFontFamily(family);
}

void UGuiForm::SetMainFont(const QString& family)
{
    SetMainFont(QFont(family));
}

std::optional<QFont> UGuiForm::MainFont()
{
    return s_MainFont;
}

engine::DrawingLayer* UGuiForm::CachedCanvas() const
{
    return m_CachedCanvas.data();
}

int UGuiForm::Depth() const
{
    // Without a layer the depth is the item's z cut to a whole number, the same fallback OnInit
    // uses for the original depth.
    if (m_CachedCanvas)
        return m_CachedCanvas->SortingOrder();
    return Item() ? int(Item()->z()) : 0;
}

void UGuiForm::LocalizeTexts(QQuickItem* root)
{
    if (root)
        LocalizeItem(root, s_MainFont);
}

QString UGuiForm::HostName() const
{
    return Item() ? Item()->objectName() : UIFormAssetName();
}

void UGuiForm::OnInit(std::any userData)
{
    fw::UIFormLogic::OnInit(std::move(userData));
    QQuickItem* root = Item();
    if (!root)
        return;
    m_CachedCanvas = qobject_cast<engine::DrawingLayer*>(root);
    if (m_CachedCanvas) {
        // Set before the order is read, so that the form's layer is sorted by its own order when
        // OnDepthChanged moves it.
        m_CachedCanvas->SetOverrideSorting(true);
        m_OriginalDepth = m_CachedCanvas->SortingOrder();
    } else {
        // Without a layer of its own the form stacks by its item's z.
        Log::Warning(QStringLiteral("UI form '%1' has no root DrawingLayer.").arg(root->objectName()));
        m_OriginalDepth = int(root->z());
    }
    m_CanvasGroup = engine::OpacityGroup(root);
    FillParent(root);
    m_CanvasGroup.SetBlocksRaycasts(true);
    LocalizeTexts(root);
    ResolveElements();
}

void UGuiForm::OnOpen(std::any userData)
{
    fw::UIFormLogic::OnOpen(std::move(userData));
    NextOpening();
    m_Closing = false;
    // A reused instance may come back under another group.
    FillParent(Item());
    StartListening();
    FadeIn();
}

void UGuiForm::OnResume()
{
    fw::UIFormLogic::OnResume();
    FadeIn();
}

void UGuiForm::OnClose(bool isShutdown, std::any userData)
{
    // Whatever this opening still awaits finds it over.
    NextOpening();
    StopListening();
    m_Routines->StopAll();
    fw::UIFormLogic::OnClose(isShutdown, std::move(userData));
}

void UGuiForm::StartListening()
{
    for (ui::EventListener* listener : m_Listeners)
        listener->Start();
}

void UGuiForm::StopListening()
{
    for (ui::EventListener* listener : m_Listeners)
        listener->Stop();
}

void UGuiForm::FadeIn()
{
    // Alpha drops to 0 before the fade's first step, so the form does not flash at its old
    // opacity. Stopping the routines also cancels a closing fade, together with the close call
    // that waits behind it.
    m_CanvasGroup.SetAlpha(0);
    m_Routines->StopAll();
    m_Routines->Start(UIExtension::FadeToAlpha(m_CanvasGroup, 1, FadeTime));
}

void UGuiForm::Close(bool ignoreFade)
{
    m_Closing = true;
    // Closing again during the fade starts a new one from the alpha reached so far, so only one
    // close call is ever pending here.
    m_Routines->StopAll();
    if (ignoreFade) {
        UIExtension::CloseUIForm(Manager(), this);
        return;
    }
    // The form is closed only after the fade has reached 0; Sequence runs the two steps in order.
    m_Routines->Start(engine::Routine::Sequence({
        UIExtension::FadeToAlpha(m_CanvasGroup, 0, FadeTime),
        engine::Routine::Call(
            [this] { Dispatch::Run("UGuiForm.Close", [this] { UIExtension::CloseUIForm(Manager(), this); }); }),
    }));
}

void UGuiForm::OnDepthChanged(int uiGroupDepth, int depthInUIGroup)
{
    const int oldDepth = Depth();
    fw::UIFormLogic::OnDepthChanged(uiGroupDepth, depthInUIGroup);
    // The new depth comes to group × 10000 + place × DepthFactor + original depth. With group 2,
    // place 3 and an original depth of 5, a first delta of 20300 gives 20305; a move to place 1
    // then gives -200 and 20105. Adding the original back keeps the layout's own offset through
    // repeated changes.
    const int delta = uiGroupDepth * 10000 + depthInUIGroup * DepthFactor - oldDepth + m_OriginalDepth;
    if (!m_CachedCanvas) {
        if (Item())
            Item()->setZ(Item()->z() + delta);
        return;
    }
    m_CachedCanvasContainer = engine::DrawingLayer::AllUnder(Item(), true);
    for (engine::DrawingLayer* layer : m_CachedCanvasContainer)
        layer->SetSortingOrder(layer->SortingOrder() + delta);
    m_CachedCanvasContainer.clear();
}
