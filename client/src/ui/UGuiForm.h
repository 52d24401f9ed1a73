#pragma once

#include "engine/OpacityGroup.h"
#include "framework/UIFormLogic.h"
#include "ui/ElementHost.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <QQuickItem>

namespace engine {
class DrawingLayer;
class RoutineRunner;
} // namespace engine

namespace ui {
class EventListener;
}

// Base of every form: stretches over its group, applies the main font, resolves its declared
// elements, fades in on open and resume and out on close, and keeps its nested drawing layers in
// order. Forms derive from Form<Self, Input> (ui/Form.h), which adds the typed opening.
class UGuiForm : public fw::UIFormLogic, public ui::ElementHost
{
  public:
    static constexpr int DepthFactor = 100;
    static constexpr float FadeTime = 0.3f;

    UGuiForm();
    ~UGuiForm() override;

    void Close() { Close(false); }
    void Close(bool ignoreFade);

    // A font whose family the font database does not know is refused with "Main font is invalid.".
    static void SetMainFont(const QFont& font);
    static void SetMainFont(const QString& family);
    static std::optional<QFont> MainFont();

    int OriginalDepth() const { return m_OriginalDepth; }
    // The root drawing layer's current sorting order.
    int Depth() const;
    engine::DrawingLayer* CachedCanvas() const;
    engine::OpacityGroup CanvasGroup() const { return m_CanvasGroup; }
    // Routines owned by this form; all of them stop when it fades in or closes.
    engine::RoutineRunner& Routines() { return *m_Routines; }

    // Sets the main font on every text element under `root`, inactive ones included, and shows the
    // dictionary's text of every text the layout marked as a key (Loc.key, Loc.placeholder).
    static void LocalizeTexts(QQuickItem* root);

    QQuickItem* RootItem() const override { return Item(); }
    QString HostName() const override;
    // From the start of the closing fade until the form opens again.
    bool IsClosing() const { return m_Closing; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(std::any userData) override;
    void OnClose(bool isShutdown, std::any userData) override;
    void OnResume() override;
    void OnDepthChanged(int uiGroupDepth, int depthInUIGroup) override;
    bool AcceptsSubmit() const override { return Available() && !m_Closing; }
    // The declared event listeners (ui/EventListener.h) start and stop hearing the bus: a form's
    // with its opening and closing, a component's once it is attached.
    void StartListening();
    void StopListening();

  private:
    friend class ui::EventListener;
    void FadeIn();

    std::vector<ui::EventListener*> m_Listeners;

    QPointer<engine::DrawingLayer> m_CachedCanvas;
    engine::OpacityGroup m_CanvasGroup;
    QList<engine::DrawingLayer*> m_CachedCanvasContainer;
    std::unique_ptr<engine::RoutineRunner> m_Routines;
    int m_OriginalDepth = 0;
    bool m_Closing = false;

    static inline std::optional<QFont> s_MainFont;
};
