#pragma once

#include <QtQml/qqmlregistration.h>

#include "engine/Routine.h"
#include "tutorial/Guide.h"
#include "tutorial/GuideStep.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class GuideLayer;

// The first-run tutorial: it sits on the guide layer and, each time the layer becomes active, runs
// the script from its first step. A step shows a message on the panel, focuses the guide's hole on a
// control of a form (found by path, waiting for it to appear) and waits for the click that counts.
// When the script ends, or the player skips it, the preference GuidePrefKey is stored so the main
// form does not start it again; restarting it is activating the layer again (Restart).
//
// Leaving the main form (back to the login screen after a lost channel or a sign-out) ends the run
// and deactivates the layer without storing the key, so the tutorial starts over at the next main form.
//
// All waits run on the frame clock, so tests step the script frame by frame.
class TutorialGuideController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Guide* guide READ GetGuide WRITE SetGuide NOTIFY partsChanged)
    Q_PROPERTY(QQuickItem* messagePanel READ MessagePanel WRITE SetMessagePanel NOTIFY partsChanged)
    Q_PROPERTY(QQuickItem* messageTxt READ MessageTxt WRITE SetMessageTxt NOTIFY partsChanged)
    // A CommonButton above the mask that skips the tutorial; it must never be out of reach, or a
    // player whose target never appears would be held at that step for good.
    Q_PROPERTY(QQuickItem* skipButton READ SkipButton WRITE SetSkipButton NOTIFY partsChanged)
    // Shown on the panel once a message is typed and a click counts; its text says which click.
    Q_PROPERTY(QQuickItem* continueHint READ ContinueHint WRITE SetContinueHint NOTIFY partsChanged)
    // A disabled controller leaves the layer to whoever activates it (tests of the overlay alone).
    Q_PROPERTY(bool enabled READ IsEnabled WRITE SetEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int currentStep READ CurrentStep NOTIFY currentStepChanged)

  public:
    // Where the UI manager places the forms of the Default group.
    static inline const QString BasePath = QStringLiteral("Framework/Builtin/UI/UI Form Instances/UI Group - Default/");
    static inline const QString GuidePrefKey = QStringLiteral("GuideKeyV0.2");

    static constexpr float StartWaitSeconds = 1.0f;
    static constexpr float TypingSeconds = 1.0f;
    static constexpr float TargetPollSeconds = 0.1f;
    static constexpr float ClickPollSeconds = 0.01f;
    static constexpr float ReopenSeconds = 0.5f;
    static constexpr float SkipReplaceSeconds = 0.25f;
    // Where the UI manager puts the forms of every group.
    static inline const QString FormsPath = QStringLiteral("Framework/Builtin/UI/UI Form Instances");

    explicit TutorialGuideController(QObject* parent = nullptr);
    ~TutorialGuideController() override;

    // The script, in order.
    static std::vector<GuideStep> BuildSteps();
    // What the skip control's place depends on, in the layer's coordinates.
    struct SkipScreen
    {
        QSizeF size, skipSize;
        QRectF target;           // the step's target, if any
        QList<QRectF> pointedAt; // every target of the script now shown
        QList<QRectF> controls;  // everything else that takes a press
        QRectF current;          // where the skip is now
    };
    // A player who taps a control the tutorial pointed at, now or at an earlier step, must not end
    // it by chance: the skip is never over the target, and over as little else as the top edge and
    // the top of a bottom bar allow (over nothing where a place is free).
    static QRectF ChooseSkipPlace(const SkipScreen& screen);
    // Rectangles, in the layer, of everything on the forms a player can press.
    QList<QRectF> ControlRects() const;

    // The controller of GameEntry::GuideObject, if it carries one.
    static TutorialGuideController* Current();
    // Runs the tutorial again from its first step (the settings' control): activates the layer, or
    // starts a new run when it is active already. False when there is no tutorial layer.
    static bool Restart();

    // Skip: stores the key, ends the run and deactivates the layer.
    Q_INVOKABLE void Cancel();
    // The action of every step: a counted click.
    void OnTargetClick();

    bool IsRunning() const;
    // Index of the step being run, -1 before the first and after the run.
    int CurrentStep() const { return m_CurrentStep; }
    bool IsTargetClicked() const { return m_IsTargetClicked; }
    const std::vector<GuideStep>& Steps() const { return m_GuideSteps; }

    // Replaces the script the next runs build (tests of the run with layouts of their own).
    void SetStepSource(std::function<std::vector<GuideStep>()> source) { m_StepSource = std::move(source); }

    Guide* GetGuide() const { return m_Guide; }
    void SetGuide(Guide* guide);
    QQuickItem* MessagePanel() const { return m_MessagePanel; }
    void SetMessagePanel(QQuickItem* panel);
    QQuickItem* MessageTxt() const { return m_MessageTxt; }
    void SetMessageTxt(QQuickItem* text);
    QQuickItem* SkipButton() const { return m_SkipButton; }
    void SetSkipButton(QQuickItem* button);
    QQuickItem* ContinueHint() const { return m_ContinueHint; }
    void SetContinueHint(QQuickItem* hint);
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);

    // Binds to the layer this controller was declared in (its parent); done by QML, or by hand.
    void AttachTo(GuideLayer* layer);

    void classBegin() override {}
    void componentComplete() override;

  signals:
    void partsChanged();
    void enabledChanged();
    void currentStepChanged(int step);

  private:
    struct Focus;

    void OnLayerActiveChanged(bool active);
    void StartRun();
    void StopRun();
    void Finish();
    void Leave(const QString& why);
    void StoreKey();
    void ResetParts();
    void WatchForms();

    engine::Routine RunSteps();
    engine::Routine TargetStep(const GuideStep& step);
    engine::Routine NoTargetStep(const GuideStep& step);
    engine::Routine TypeMessage(const QString& text);
    // Keeps the hole on the target while `inner` runs: a target that moved is focused anew, one that
    // went away (a list that made its rows again) is looked up again.
    engine::Routine Following(std::shared_ptr<Focus> focus, engine::Routine inner);
    void FocusOn(const std::shared_ptr<Focus>& focus);
    QRectF RectInLayer(QQuickItem* item) const;

    QQuickItem* FindTarget(const QString& path) const;
    void ShowPanel(const QString& text, bool oppositeTarget);
    void ShowContinueHint(bool pressTarget);
    void HidePanel();
    void SetMessage(const QString& text);
    void PlaceSkipButton(const QRectF& avoid);
    void SetCurrentStep(int step);

    QPointer<GuideLayer> m_Layer;
    QPointer<Guide> m_Guide;
    QPointer<QQuickItem> m_MessagePanel;
    QPointer<QQuickItem> m_MessageTxt;
    QPointer<QQuickItem> m_SkipButton;
    QPointer<QQuickItem> m_ContinueHint;
    bool m_Enabled = true;
    bool m_SkipBound = false;

    QRectF m_SkipAvoid;
    std::vector<GuideStep> m_GuideSteps;
    std::function<std::vector<GuideStep>()> m_StepSource;
    bool m_IsTargetClicked = false;
    int m_CurrentStep = -1;
    // The current run; stopping it is the run's cancellation.
    std::unique_ptr<engine::RoutineRunner> m_Routines;
    int m_Run = 0;
    QMetaObject::Connection m_LayerActive;
    QMetaObject::Connection m_FormClosed;
    QMetaObject::Connection m_FormOpened;
};
