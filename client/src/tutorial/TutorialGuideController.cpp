#include "tutorial/TutorialGuideController.h"

#include "core/GameEntry.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "engine/PointerRaycaster.h"
#include "engine/TextTyper.h"
#include "framework/SettingComponent.h"
#include "framework/UIComponent.h"
#include "tutorial/Guide.h"
#include "tutorial/GuideLayer.h"
#include "ui/CommonButton.h"
#include "ui/Loc.h"
#include "ui/Property.h"
#include "ui/Theme.h"

#include <QFileInfo>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

using engine::Routine;

namespace {

// Layouts settle by fractions of a unit; only a real move focuses anew.
bool SameRect(const QRectF& a, const QRectF& b)
{
    // The bound is inclusive and applies to each component: x going from 10 to 10.5 is the same
    // place, 10.6 is a move. Following compares with the rectangle of the last focus, not of the
    // last frame, so a slow drift adds up until it passes the bound.
    constexpr qreal Tolerance = 0.5;
    return std::abs(a.x() - b.x()) <= Tolerance && std::abs(a.y() - b.y()) <= Tolerance &&
           std::abs(a.width() - b.width()) <= Tolerance && std::abs(a.height() - b.height()) <= Tolerance;
}

bool IsOnScreen(const QQuickItem* item)
{
    // A destroyed target arrives here as null, and an item taken out of the scene has no window.
    // isVisible() also covers hidden ancestors, but not an item that is merely scrolled out of
    // view.
    return item && item->window() && item->isVisible();
}

// What a press on `target` has to reach. A row whose root only lays out its parts (a list item
// around its button) receives no pointer events itself, so its first receiving part, front to back
// in child order, stands for it.
QQuickItem* Receiver(QQuickItem* target)
{
    if (!target || engine::PointerRaycaster::IsRaycastTarget(target))
        return target;
    // The search goes breadth first, so a receiving part near the root wins over one nested
    // deeper.
    std::deque<QQuickItem*> pending(1, target);
    while (!pending.empty()) {
        QQuickItem* item = pending.front();
        pending.pop_front();
        for (QQuickItem* child : item->childItems()) {
            // Skipping a hidden or disabled child drops its whole subtree, since it is never
            // queued.
            if (!child->isVisible() || !child->isEnabled())
                continue;
            if (engine::PointerRaycaster::IsRaycastTarget(child))
                return child;
            pending.push_back(child);
        }
    }
    // With no receiving part the target stands for itself, so a non-null target never yields null.
    return target;
}

// Checks at once, then every `interval` seconds of frame time, until `condition` holds.
Routine Poll(float interval, std::function<bool()> condition)
{
    // Starting waited at the full interval is what makes the first call check the condition,
    // whatever its dt.
    return Routine([interval, condition = std::move(condition), waited = interval](float dt) mutable {
        waited += dt;
        // The small slack absorbs float rounding: six frames of 1/60 s should count as 0.1 s even
        // if their sum falls just short.
        if (waited + 1e-5f < interval)
            return false;
        // The overshoot is dropped and not carried over, so a long frame leads to one check, not
        // several.
        waited = 0;
        return condition();
    });
}

Routine Delay(int milliseconds)
{
    // A delay of 500 becomes a wait of 0.5 s; 0 or a negative value gives an empty Routine.
    return milliseconds >= 1 ? Routine::Wait(float(milliseconds) / 1000.0f) : Routine();
}

QString ShortFormName(const QString& assetName)
{
    // Only the directory and the last suffix go: "Forms/MainForm.prefab" gives "MainForm". A name
    // that leaves nothing, such as ".prefab", is returned whole.
    const QString base = QFileInfo(assetName).completeBaseName();
    return base.isEmpty() ? assetName : base;
}

} // namespace

// State of one target step, shared by the routines of its sequence. The lookup fills in target,
// FocusOn keeps rect at the layer coordinates last focused, and clickTargetSet records that the
// guide has been given a press receiver, so that a later refocus gives it the new one. The step is
// a copy and does not depend on m_GuideSteps.
struct TutorialGuideController::Focus
{
    GuideStep step;
    QPointer<QQuickItem> target;
    QRectF rect;
    bool clickTargetSet = false;
};

// The order carries meaning: later paths lie in screens that earlier presses are meant to bring
// up, such as Bottom/1 before the MainHomeTab paths, or SeeMore before those of CommonListForm.
// Moving or removing a PressTarget step can leave a later step polling for a target that is not
// shown.
std::vector<GuideStep> TutorialGuideController::BuildSteps()
{
    using T = GuideStep;
    // Paths are relative to BasePath, which FindTarget puts in front, and each begins with the
    // root node of a form.
    const QString main = QStringLiteral("MainForm(Clone)/");
    const QString home = main + QStringLiteral("Content/MainHomeTab/");
    const QString market = main + QStringLiteral("Content/MainMarketTab/");
    const QString stock = main + QStringLiteral("Content/MainStockTab/");
    const QString detail = QStringLiteral("StockDetailForm(Clone)/");
    const QString list = QStringLiteral("CommonListForm(Clone)/");
    return {
        {T::AnyClick, {}, QStringLiteral("- 字市 -<br/>每一个文字，都是一支股票"), 0},
        {T::AnyClick,
         {},
         QStringLiteral("文字的组合无穷无尽，而哪个文字的组合才是最有价值的呢？这一切的决定权将掌控在你的手中！"),
         0},
        {T::AnyClick,
         {},
         QStringLiteral("每一个文字在诞生时都拥有相同的价值，您也可以按自己的喜好创建新的文字；"
                        "若志同道合的朋友买入了您创建的文字，它的价值也会随之上涨。"),
         0},
        {T::AnyClick,
         {},
         QStringLiteral("而您也可以不断的创建新的文字，然后通过自己的眼光对所持有的文字进行买卖，从而赚取更多的文气，"
                        "成为游戏中的大文豪。"),
         500},
        {T::PressTarget, main + QStringLiteral("Bottom/1"), QStringLiteral("请点击总览"), 0},
        {T::AnyClick, {}, QStringLiteral("在总览界面，您可以看到账户的基本信息、资产、偏好等"), 0},
        {T::AnyClick, home + QStringLiteral("Section2/Left"),
         QStringLiteral("在这里将会显示您的总资产，包含所拥有的文字价值和持有的现金。"), 0},
        {T::AnyClick,
         {},
         QStringLiteral("每一名玩家进入游戏可以获得2000点的初始文气，玩家可以每8小时观看一次广告额外获得1000文气。"),
         0},
        {T::AnyClick,
         {},
         QStringLiteral("您也可以通过赠送的方式将文气赠送给亲朋好友，不过此行为将收取高额的手续费。"),
         0},
        {T::AnyClick, home + QStringLiteral("Section3/Ranking"),
         QStringLiteral("这里将记录游戏内所有的大文豪，期待您能在榜上的一天。"), 0},
        {T::PressTarget, main + QStringLiteral("Bottom/2"), QStringLiteral("现在点击进入大盘"), 0},
        {T::AnyClick, {}, QStringLiteral("在文字大盘中，可以找到所有上市流通以及正在筹募的文字"), 0},
        {T::AnyClick, market + QStringLiteral("Section1/Board"),
         QStringLiteral("玩家可以通过选择点击右上角此按钮切换板块，在上市板中，您可以购买已经上市流通和正在增发的文字，"
                        "预备板里是筹募成功即将上市的文字，而众筹板里是申购刚刚创建正在筹募中的文字"),
         0},
        {T::AnyClick,
         {},
         QStringLiteral(
             "您可以申购处于募集、预备以及增发状态的文字，申购将会是限量的，募集、预备期的申购单价为0.1文气，"
             "增发期申购价格会根据当时的市场价确定。"),
         0},
        {T::PressTarget, market + QStringLiteral("Section2/Scroll View/Viewport/Content/Statistics/Panel/SeeMore"),
         QStringLiteral("现在点击展开文字列表"), 0},
        {T::PressTarget, list + QStringLiteral("Window/Scroll View/Viewport/List/CommonListItem(Clone)"),
         QStringLiteral("点击选择一个文字"), 0},
        {T::AnyClick, detail + QStringLiteral("Bottom/1"), QStringLiteral("您可以点击购买按钮发起求购订单"), 0},
        {T::AnyClick, detail + QStringLiteral("Bottom/2"), QStringLiteral("您可以点击出售按钮发起出售订单"), 0},
        {T::AnyClick, detail + QStringLiteral("Bottom/4"),
         QStringLiteral("您可以点击申购按钮申购处于募集、预备以及增发状态的文字"), 0},
        {T::AnyClick,
         {},
         QStringLiteral(
             "您若想要购买已经上市状态的文字，可先观察该文字是否有人出售，若有人出售，则您可以直接发起等价的求购，"
             "将会直接购入"),
         0},
        {T::AnyClick,
         {},
         QStringLiteral("若无人出售，则您可以以设定好的价格求购该文字以及数量，发起求购后将会锁定您该部分的文气，"
                        "直到求购完成或者您取消求购。反之，您亦可将持有的文字进行出售"),
         0},
        {T::PressTarget, detail + QStringLiteral("Top/1"), QStringLiteral("现在返回上一层"), 0},
        {T::PressTarget, list + QStringLiteral("Window/CloseButton"), QStringLiteral("现在返回上一层"), 0},
        {T::PressTarget, main + QStringLiteral("Bottom/3"), QStringLiteral("现在点击进入我的词条"), 0},
        {T::AnyClick, {}, QStringLiteral("在我的词条界面中，会显示您关注的文字，使您更方便地找到它们。"), 0},
        {T::AnyClick, stock + QStringLiteral("Section1/Scroll View/Viewport/Content/1"),
         QStringLiteral("您可以此按钮切换到持仓界面，显示所持有的文字。"), 0},
        {T::AnyClick, stock + QStringLiteral("Section1/Scroll View/Viewport/Content/2"),
         QStringLiteral("您可以点击创建文字按钮创建一个新的文字"), 0},
        {T::AnyClick,
         {},
         QStringLiteral(
             "每一名玩家每日仅能够创建一支文字，创建通过审核后，该文字将进入众筹板开始募集，当募集股数达到5万时，"
             "该文字进入上市前的预备期，预备期结束后文字进入上市板开始正式流通，持有该文字的玩家可以进行自由交易。"),
         0},
        {T::PressTarget, main + QStringLiteral("Bottom/4"), QStringLiteral("现在点击进入词友界面"), 0},
        {T::AnyClick, {}, QStringLiteral("在词友界面中，您可以收到您的好友发来的信息以及诸多咨询"), 0},
        {T::AnyClick, {}, QStringLiteral("教程结束，期待有一天您能上榜。您也可以随时在设置中重新开始教程"), 0},
    };
}

// The runner exists from construction on, because IsRunning and StopRun use it without a null
// check.
TutorialGuideController::TutorialGuideController(QObject* parent)
    : QObject(parent), m_Routines(std::make_unique<engine::RoutineRunner>())
{
}

TutorialGuideController::~TutorialGuideController()
{
    // Pending routines capture this, so they are destroyed while the other members are still
    // intact. The form connections follow at once because their handlers reach m_Routines through
    // IsRunning, and it is null from here on.
    m_Routines.reset();
    disconnect(m_FormClosed);
    disconnect(m_FormOpened);
}

TutorialGuideController* TutorialGuideController::Current()
{
    GuideLayer* layer = GuideLayer::Current();
    // The null name matches any object name, so the controller is found by its type alone, and
    // only as a direct child of the layer.
    return layer ? layer->findChild<TutorialGuideController*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TutorialGuideController::Restart()
{
    GuideLayer* layer = GuideLayer::Current();
    if (!layer) {
        Log::Warning(QStringLiteral("There is no tutorial layer to restart."));
        return false;
    }
    // Activation reaches StartRun through activeChanged, so calling StartRun here as well would
    // start the run twice.
    if (!layer->IsActive()) {
        layer->SetActive(true);
        return true;
    }
    // An active layer sends no further signal, so the run is started by hand. A missing or
    // disabled controller starts nothing, yet the result is still true: it tells that a layer
    // exists, not that a run began.
    if (TutorialGuideController* controller = Current(); controller && controller->IsEnabled())
        controller->StartRun();
    return true;
}

// QML calls this after it has assigned the declared properties, so the guide and the other parts
// are in place if attaching starts a run at once.
void TutorialGuideController::componentComplete()
{
    auto* layer = qobject_cast<GuideLayer*>(parent());
    if (!layer) {
        Log::Error(QStringLiteral("The tutorial controller is not declared in a guide layer; it will never run."));
        return;
    }
    AttachTo(layer);
}

void TutorialGuideController::AttachTo(GuideLayer* layer)
{
    // Dropping the earlier connection keeps a second call from starting two runs per activation. A
    // null layer just detaches.
    disconnect(m_LayerActive);
    m_Layer = layer;
    if (!layer)
        return;
    m_LayerActive = connect(layer, &GuideLayer::activeChanged, this, &TutorialGuideController::OnLayerActiveChanged);
    ResetParts();
    // A layer that is already active will not announce it again, so the missed signal is made up
    // for here.
    if (layer->IsActive())
        OnLayerActiveChanged(true);
}

void TutorialGuideController::SetGuide(Guide* guide)
{
    // Writing the same value returns early, here and in the other part setters, so partsChanged,
    // which they all share, is not emitted without a change.
    if (m_Guide == guide)
        return;
    m_Guide = guide;
    emit partsChanged();
}

void TutorialGuideController::SetMessagePanel(QQuickItem* panel)
{
    if (m_MessagePanel == panel)
        return;
    m_MessagePanel = panel;
    emit partsChanged();
}

void TutorialGuideController::SetMessageTxt(QQuickItem* text)
{
    if (m_MessageTxt == text)
        return;
    m_MessageTxt = text;
    emit partsChanged();
}

void TutorialGuideController::SetSkipButton(QQuickItem* button)
{
    if (m_SkipButton == button)
        return;
    m_SkipButton = button;
    // A new button has no listener yet; clearing the flag lets the next StartRun add one.
    m_SkipBound = false;
    emit partsChanged();
}

void TutorialGuideController::SetContinueHint(QQuickItem* hint)
{
    if (m_ContinueHint == hint)
        return;
    m_ContinueHint = hint;
    emit partsChanged();
}

void TutorialGuideController::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Disabling ends the run but leaves the layer active. Enabling starts nothing by itself; a run
    // begins with the next activation or with Restart.
    m_Enabled = enabled;
    if (!enabled)
        StopRun();
    emit enabledChanged();
}

bool TutorialGuideController::IsRunning() const
{
    // 0 stands for no run, as StopRun leaves it.
    return m_Run != 0 && m_Routines->IsRunning(m_Run);
}

void TutorialGuideController::OnTargetClick()
{
    // Only a flag is set, so several clicks between two polls count as one, and the step moves on
    // from the frame clock and not from inside the click handler.
    m_IsTargetClicked = true;
}

void TutorialGuideController::Cancel()
{
    // Logged first because StopRun sets m_CurrentStep back to -1. There is no check for a run, so
    // a call while idle stores the key too.
    Log::Info(QStringLiteral("The tutorial was skipped at step %1.").arg(m_CurrentStep));
    StoreKey();
    StopRun();
    // With an enabled controller this comes back through OnLayerActiveChanged and stops the run a
    // second time, which changes nothing more.
    if (m_Layer)
        m_Layer->SetActive(false);
}

void TutorialGuideController::OnLayerActiveChanged(bool active)
{
    // A disabled controller ignores both directions; SetEnabled has already stopped its run.
    if (!m_Enabled)
        return;
    if (active) {
        StartRun();
    } else {
        // However the layer went away (the end, a skip, leaving the main form), nothing of the run
        // may stay behind: no routine, no held target, no message.
        StopRun();
    }
}

void TutorialGuideController::StartRun()
{
    // Stopping first means that two runs never overlap and that each begins from cleared parts.
    StopRun();
    if (!m_Guide || !m_Layer) {
        Log::Error(QStringLiteral("The tutorial layer lacks its guide; the tutorial does not run."));
        return;
    }
    // The layer is authored before the dictionary loads, so its own texts are looked up now.
    for (QQuickItem* item : m_Layer->findChildren<QQuickItem*>())
        if (const Loc* loc = Loc::Of(item))
            loc->Apply();
    // The listener stays on the button across runs. Without the flag each run would add another,
    // and one press would then call Cancel several times.
    if (auto* skip = qobject_cast<CommonButton*>(m_SkipButton.data()); skip && !m_SkipBound) {
        m_SkipBound = true;
        QPointer<TutorialGuideController> self(this);
        skip->AddOnClickListener([self] {
            if (self)
                self->Cancel();
        });
    }
    HidePanel();
    PlaceSkipButton({});
    WatchForms();
    // RunSteps() is called here, but the Routine it returns reads m_GuideSteps only when the
    // sequence gets to it, after the first call has filled the list. The script is thus built anew
    // for every run, and a new step source applies from the next one.
    m_Run = m_Routines->Start(Routine::Sequence({
        Routine::Call([this] {
            m_GuideSteps = m_StepSource ? m_StepSource() : BuildSteps();
            SetMessage({});
            m_Guide->ClearMask();
        }),
        Routine::Wait(StartWaitSeconds),
        RunSteps(),
    }));
}

// May be called without a run or twice in a row: the step signal is emitted only on a change, and
// the parts are simply cleared again.
void TutorialGuideController::StopRun()
{
    m_Routines->StopAll();
    m_Run = 0;
    disconnect(m_FormClosed);
    disconnect(m_FormOpened);
    SetCurrentStep(-1);
    ResetParts();
}

// The skip button is left as it is, with its place and its listener.
void TutorialGuideController::ResetParts()
{
    HidePanel();
    SetMessage({});
    if (m_Guide) {
        m_Guide->ClearTarget();
        m_Guide->ClearMask();
    }
}

void TutorialGuideController::Finish()
{
    Log::Info(QStringLiteral("The tutorial ended."));
    // The key is stored before the layer goes inactive, so whoever reacts to that already finds
    // the tutorial marked as done.
    StoreKey();
    // Deactivating stops this run from inside its own last step, which the runner allows.
    if (m_Layer)
        m_Layer->SetActive(false);
    // Covers a layer that no longer exists, where no signal has stopped the run.
    StopRun();
}

void TutorialGuideController::Leave(const QString& why)
{
    if (!IsRunning())
        return;
    Log::Info(QStringLiteral("The tutorial stops: %1; it starts over at the next main form.").arg(why));
    // This is reached from a handler of m_FormClosed or m_FormOpened, and StopRun disconnects
    // both. Qt lets a slot drop its own connection, and the handlers do nothing after Leave
    // returns.
    StopRun();
    if (m_Layer)
        m_Layer->SetActive(false);
}

void TutorialGuideController::StoreKey()
{
    fw::SettingComponent* settings = GameEntry::Setting;
    if (!settings) {
        Log::Error(QStringLiteral("No preferences to mark the tutorial done in."));
        return;
    }
    // SetInt changes the preference and Save makes it last. A failure is only logged, and the
    // callers end the run all the same.
    settings->SetInt(GuidePrefKey, 1);
    if (!settings->Save())
        Log::Error(QStringLiteral("The tutorial's mark could not be saved; it may start again at the next launch."));
}

void TutorialGuideController::WatchForms()
{
    // Both handles are dropped first so that repeated calls do not stack handlers. Without a UI
    // component the run goes on unwatched.
    disconnect(m_FormClosed);
    disconnect(m_FormOpened);
    fw::UIComponent* ui = GameEntry::UI;
    if (!ui)
        return;
    // The tutorial walks the main form; once the player is back at the login screen it has
    // nothing to show, and an overlay there would catch every touch of the sign-in.
    m_FormClosed = connect(ui, &fw::UIComponent::UIFormClosed, this, [this](int, const QString& assetName) {
        if (ShortFormName(assetName) == QLatin1String("MainForm"))
            Leave(QStringLiteral("the main form closed"));
    });
    m_FormOpened =
        connect(ui, &fw::UIComponent::OpenUIFormSucceeded, this, [this](int, const QString& assetName, float) {
            if (ShortFormName(assetName) == QLatin1String("LoginForm"))
                Leave(QStringLiteral("the login screen opened"));
        });
}

Routine TutorialGuideController::RunSteps()
{
    return Routine([this, index = size_t{0}, current = Routine(), sincePlaced = 0.0f](float dt) mutable {
        // Screens change under a step (a tab fills, a form slides in): the skip moves off what arrives.
        sincePlaced += dt;
        if (sincePlaced >= SkipReplaceSeconds) {
            sincePlaced = 0;
            PlaceSkipButton(m_SkipAvoid);
        }
        for (;;) {
            if (!current.IsValid()) {
                if (index >= m_GuideSteps.size()) {
                    Finish();
                    return true;
                }
                SetCurrentStep(int(index));
                const GuideStep& step = m_GuideSteps[index];
                current = step.HasTarget() ? TargetStep(step) : NoTargetStep(step);
            }
            if (!current(dt))
                return false;
            current = Routine();
            ++index;
            // The next step starts in this same frame, as the script runs on without a pause.
            dt = 0;
        }
    });
}

Routine TutorialGuideController::TargetStep(const GuideStep& step)
{
    // The routines below run in different frames, long after this method has returned, so they
    // share the state through a shared_ptr.
    auto focus = std::make_shared<Focus>();
    focus->step = step;
    const bool typed = !step.text.isEmpty();
    return Routine::Sequence({
        Poll(TargetPollSeconds,
             [this, focus] {
                 // There is no time limit: the lookup repeats every TargetPollSeconds until the
                 // target is shown or the run is stopped.
                 focus->target = FindTarget(focus->step.path);
                 return focus->target != nullptr;
             }),
        Routine::Call([this, focus, typed] {
            // The focus comes before the panel, since ShowPanel asks the layer for the side
            // opposite the target without saying where the target is.
            FocusOn(focus);
            if (typed)
                ShowPanel(focus->step.text, true);
        }),
        Following(focus, typed ? TypeMessage(step.text) : Routine()),
        Routine::Call([this, focus] {
            // Only now does a PressTarget step name its receiver, once the message is complete.
            // Later calls of FocusOn see clickTargetSet and name it again.
            const bool press = focus->step.type == GuideStep::PressTarget;
            if (press) {
                m_Guide->SetClickTarget(Receiver(focus->target));
                focus->clickTargetSet = true;
            }
            // A click made while the message was typing does not count.
            m_IsTargetClicked = false;
            ShowContinueHint(press);
        }),
        Following(focus, Poll(ClickPollSeconds, [this] { return m_IsTargetClicked; })),
        Routine::Call([this] {
            // The panel closes and the guide lets go of the target at once, but the text is
            // cleared only after ReopenSeconds, when it is already out of sight.
            HidePanel();
            m_Guide->ClearTarget();
            m_Guide->CancelFocus();
        }),
        Routine::Wait(ReopenSeconds),
        Routine::Call([this] { SetMessage({}); }),
        Delay(step.delay),
    });
}

Routine TutorialGuideController::NoTargetStep(const GuideStep& step)
{
    const bool typed = !step.text.isEmpty();
    return Routine::Sequence({
        Routine::Call([this, typed, text = step.text] {
            // The guide may still hold this callback when the controller is gone, hence the
            // QPointer.
            m_Guide->MaskAll([self = QPointer<TutorialGuideController>(this)] {
                if (self)
                    self->OnTargetClick();
            });
            PlaceSkipButton({});
            if (typed)
                ShowPanel(text, false);
        }),
        typed ? TypeMessage(step.text) : Routine(),
        Routine::Call([this] {
            // A click during typing has set the flag. Clearing it here makes the poll below wait
            // for a fresh one.
            m_IsTargetClicked = false;
            ShowContinueHint(false);
        }),
        Poll(ClickPollSeconds, [this] { return m_IsTargetClicked; }),
        Routine::Call([this] {
            // Unlike in a target step, the text is cleared together with the mask and no
            // ReopenSeconds wait follows.
            HidePanel();
            m_Guide->ClearMask();
            SetMessage({});
        }),
        Delay(step.delay),
    });
}

Routine TutorialGuideController::TypeMessage(const QString& text)
{
    // Each call replaces the whole message text and does not append to it.
    return engine::TextTyper::Type([this](const QString& shown) { SetMessage(shown); }, text, TypingSeconds, true);
}

Routine TutorialGuideController::Following(std::shared_ptr<Focus> focus, Routine inner)
{
    return Routine([this, focus = std::move(focus), inner = std::move(inner)](float dt) mutable {
        // The target is checked before inner on every call. If it is gone and cannot be found, the
        // old focus stays, inner still advances, and the lookup is tried again on the next call.
        if (!IsOnScreen(focus->target)) {
            if (QQuickItem* again = FindTarget(focus->step.path)) {
                focus->target = again;
                FocusOn(focus);
            }
        } else if (!SameRect(RectInLayer(focus->target), focus->rect)) {
            // Comparing in layer coordinates also catches a target that moves because an ancestor
            // scrolls or is laid out again.
            FocusOn(focus);
        }
        // A step without text passes an empty Routine as inner, so calling an empty one has to
        // report completion for the step to go on.
        return inner(dt);
    });
}

void TutorialGuideController::FocusOn(const std::shared_ptr<Focus>& focus)
{
    // Stored first, as Following measures the next move against it; a stale value would cause a
    // new focus on every frame.
    focus->rect = RectInLayer(focus->target);
    QPointer<TutorialGuideController> self(this);
    m_Guide->SetNextTarget(focus->target, focus->step.type == GuideStep::AnyClick, [self] {
        if (self)
            self->OnTargetClick();
    });
    // A row that was made again is a different object, so its receiver has to be looked up afresh.
    if (focus->clickTargetSet)
        m_Guide->SetClickTarget(Receiver(focus->target));
    PlaceSkipButton(focus->rect);
    // On the first focus of a step the panel is still hidden and ShowPanel places it; this moves a
    // panel that is already showing.
    if (m_MessagePanel && m_MessagePanel->isVisible())
        m_Layer->PlaceMessagePanel(m_MessagePanel, GuideLayer::PanelPlacement::OppositeTarget);
}

QRectF TutorialGuideController::RectInLayer(QQuickItem* item) const
{
    if (!item || !m_Layer)
        return {};
    // Yields the bounding rectangle of the item's own area in layer coordinates. A missing item
    // gives a null rectangle, which PlaceSkipButton takes as nothing to avoid.
    return m_Layer->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height()));
}

QQuickItem* TutorialGuideController::FindTarget(const QString& path) const
{
    // A layer outside any window finds nothing, which a polling step treats like a target that has
    // not appeared yet.
    QQuickWindow* window = m_Layer ? m_Layer->window() : nullptr;
    // Closed forms wait hidden for reuse, and unselected tabs are hidden: only what is shown counts.
    return window ? engine::NodePath::FindActive(window, BasePath + path) : nullptr;
}

void TutorialGuideController::ShowPanel(const QString& text, bool oppositeTarget)
{
    if (!m_MessagePanel)
        return;
    ui::SetProperty(m_MessagePanel, "fullText", text);
    if (m_ContinueHint)
        m_ContinueHint->setVisible(false);
    m_Layer->PlaceMessagePanel(m_MessagePanel, oppositeTarget ? GuideLayer::PanelPlacement::OppositeTarget
                                                              : GuideLayer::PanelPlacement::Centre);
    m_MessagePanel->setVisible(true);
}

void TutorialGuideController::ShowContinueHint(bool pressTarget)
{
    // Shown exactly from the moment a click counts, which is when the player may act.
    if (!m_ContinueHint || !m_MessagePanel || !m_MessagePanel->isVisible())
        return;
    ui::SetProperty(
        m_ContinueHint, "text",
        Loc::Translate(pressTarget ? QStringLiteral("Tutorial.PressTarget") : QStringLiteral("Tutorial.Continue")));
    m_ContinueHint->setVisible(true);
}

void TutorialGuideController::HidePanel()
{
    // The message text is left alone; callers clear it separately and can choose when.
    if (m_ContinueHint)
        m_ContinueHint->setVisible(false);
    if (m_MessagePanel)
        m_MessagePanel->setVisible(false);
}

void TutorialGuideController::SetMessage(const QString& text)
{
    ui::SetProperty(m_MessageTxt, "text", text);
}

QList<QRectF> TutorialGuideController::ControlRects() const
{
    QList<QRectF> rects;
    QQuickWindow* window = m_Layer ? m_Layer->window() : nullptr;
    QQuickItem* forms = window ? engine::NodePath::Find(window, FormsPath) : nullptr;
    if (!forms)
        return rects;
    const QRectF screen(0, 0, m_Layer->width(), m_Layer->height());
    // What a finger can press: items that take pointer events, cut to the views that clip them. A
    // scrolling view itself, or a blocker under a dialog, is the ground the controls stand on.
    struct Pending
    {
        QQuickItem* item;
        QRectF clip;
    };
    std::deque<Pending> pending{{forms, screen}};
    while (!pending.empty()) {
        const Pending next = pending.front();
        pending.pop_front();
        QQuickItem* item = next.item;
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        const QRectF rect = RectInLayer(item) & next.clip;
        const bool ground =
            item->inherits("QQuickFlickable") || rect.width() * rect.height() > screen.width() * screen.height() / 4;
        if (!rect.isEmpty() && !ground && engine::PointerRaycaster::IsRaycastTarget(item))
            rects.append(rect);
        const QRectF clip = item->clip() ? rect : next.clip;
        if (clip.isEmpty())
            continue;
        for (QQuickItem* child : item->childItems())
            pending.push_back({child, clip});
    }
    return rects;
}

QRectF TutorialGuideController::ChooseSkipPlace(const SkipScreen& screen)
{
    const Theme* theme = Theme::Instance();
    const qreal margin = theme->SpacingSmall();
    const QSizeF size = screen.skipSize;
    const qreal rightmost = screen.size.width() - size.width() - margin;
    // Along the top, from the right corner where a skip is looked for, then along the top of a
    // bottom bar; the first place of the lowest cost wins, or the current one at the same cost, so
    // the control does not wander while the screen stays.
    QList<QRectF> places;
    for (const qreal y : {margin, screen.size.height() - theme->BottomBar() - size.height() - margin})
        for (qreal x = rightmost; x >= margin - 0.5; x -= theme->SpacingSmall())
            places.append(QRectF(QPointF(x, y), size));
    const auto here = std::find_if(places.begin(), places.end(),
                                   [&](const QRectF& place) { return SameRect(place, screen.current); });
    if (here != places.end())
        places.prepend(*here);
    const auto cost = [&](const QRectF& place) -> qsizetype {
        // A press on the target must never land on the skip; one on a control the script points at
        // (now or at another step) as good as never; any other control is better left uncovered.
        if (!screen.target.isEmpty() && place.intersects(screen.target))
            return -1;
        const auto covering = [&](const QList<QRectF>& rects) {
            return std::count_if(rects.begin(), rects.end(), [&](const QRectF& r) { return place.intersects(r); });
        };
        return covering(screen.pointedAt) * 1000 + covering(screen.controls);
    };
    QRectF best(QPointF(rightmost, margin), size);
    qsizetype lowest = std::numeric_limits<qsizetype>::max();
    for (const QRectF& place : places) {
        const qsizetype c = cost(place);
        if (c >= 0 && c < lowest) {
            lowest = c;
            best = place;
        }
        if (lowest == 0)
            break;
    }
    return best;
}

void TutorialGuideController::PlaceSkipButton(const QRectF& avoid)
{
    m_SkipAvoid = avoid;
    if (!m_SkipButton || !m_Layer || !m_SkipButton->parentItem())
        return;
    SkipScreen screen;
    screen.skipSize = m_SkipButton->size();
    screen.size = m_Layer->size();
    screen.target = avoid;
    screen.controls = ControlRects();
    for (const GuideStep& step : m_GuideSteps)
        if (step.HasTarget())
            if (QQuickItem* item = FindTarget(step.path))
                screen.pointedAt.append(RectInLayer(item));
    screen.current = RectInLayer(m_SkipButton);
    const QRectF place = ChooseSkipPlace(screen);
    m_SkipButton->setPosition(m_SkipButton->parentItem()->mapFromItem(m_Layer, place.topLeft()));
}

void TutorialGuideController::SetCurrentStep(int step)
{
    // Repeated stops therefore do not announce -1 again. The member is updated before the signal,
    // so a listener that reads CurrentStep() gets the new value.
    if (m_CurrentStep == step)
        return;
    m_CurrentStep = step;
    emit currentStepChanged(step);
}
