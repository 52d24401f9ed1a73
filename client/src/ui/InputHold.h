#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <memory>


// While a screen waits on the server, the window takes no input: nobody can act on a half-filled
// screen or send the same order twice, which keeps the one-action-at-a-time order the screens rely
// on. Frames, animations, toasts and timers go on. A hold that lasts BusyMarkDelayMs shows a quiet
// busy mark (UI/Common/BusyMark.qml) until the last hold ends.
//
// A press that began before a hold keeps its move and release, so a drag is never left half done.
// Main thread only.
class InputHold : public QObject
{
    Q_OBJECT

  public:
    static InputHold& Instance();

    static constexpr int BusyMarkDelayMs = 150;

    // The window whose input is held, and the engine that makes the busy mark; null detaches.
    void Attach(QQuickWindow* window, QQmlEngine* engine);
    QQuickWindow* Window() const { return m_Window; }

    // Holds input until it is destroyed. Holds taken by several screens at once end with the last.
    class Token
    {
      public:
        Token();
        ~Token();
        Token(Token&& other) noexcept : m_Held(other.m_Held) { other.m_Held = false; }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        Token& operator=(Token&&) = delete;

      private:
        bool m_Held;
    };

    bool IsHeld() const { return m_Count > 0 || m_Releasing; }
    bool IsMarkShown() const;
    // Input events the hold kept from the window so far.
    int HeldEvents() const { return m_HeldEvents; }

  signals:
    // The last hold ended and no new one began before control went back to the event loop: a screen
    // that awaits one call after another stays held between them.
    void Released();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    InputHold();
    void Take();
    void Give();
    void FinishRelease();
    void ShowMark(bool shown);

    QPointer<QQuickWindow> m_Window;
    QPointer<QQmlEngine> m_Engine;
    QPointer<QQuickItem> m_Mark;
    QTimer m_MarkDelay;
    int m_Count = 0;
    bool m_Releasing = false;
    bool m_MouseDown = false;
    bool m_TouchDown = false;
    int m_HeldEvents = 0;
};
