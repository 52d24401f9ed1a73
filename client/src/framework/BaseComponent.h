#pragma once

#include <functional>
#include <vector>

#include "framework/FrameworkComponent.h"
#include "framework/Language.h"

namespace engine {
class FrameClock;
}

namespace fw {

enum class ShutdownType { None, Restart, Quit };

// Framework core: editor resource mode, editor language, game speed and shutdown.
class BaseComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit BaseComponent(QObject* parent = nullptr);
    ~BaseComponent() override;

    QString Name() const override { return QStringLiteral("Base"); }

    bool EditorResourceMode() const { return m_EditorResourceMode; }
    void SetEditorResourceMode(bool on) { m_EditorResourceMode = on; }
    fw::Language EditorLanguage() const { return m_EditorLanguage; }
    void SetEditorLanguage(fw::Language language) { m_EditorLanguage = language; }

    // The game speed is the clock's time scale; without a clock it is only remembered.
    void AttachClock(engine::FrameClock* clock);
    float GameSpeed() const { return m_GameSpeed; }
    // Negative speeds are clamped to 0.
    void SetGameSpeed(float speed);
    bool IsGamePaused() const { return m_GameSpeed <= 0.0f; }
    bool IsNormalGameSpeed() const { return m_GameSpeed == 1.0f; }
    // Remembers the speed before pausing; pausing twice keeps the first remembered speed.
    void PauseGame();
    void ResumeGame();
    void ResetNormalGameSpeed();

    // Hooks run once, last registered first, when the framework shuts down.
    void AddShutdownHook(std::function<void()> hook);

    // None: run the hooks and shut the framework components down. Quit: then quit the application
    // (queued, so it is safe before the event loop runs). Restart: then start a new instance of the
    // program with the same arguments and quit this one. Only the first call does anything.
    void Shutdown(ShutdownType type);
    using FrameworkComponent::Shutdown;
    bool IsShuttingDown() const { return m_ShuttingDown; }

  signals:
    void GameSpeedChanged(float speed);

  private:
    bool m_EditorResourceMode = false;
    fw::Language m_EditorLanguage = fw::Language::Unspecified;
    engine::FrameClock* m_Clock = nullptr;
    float m_GameSpeed = 1.0f;
    float m_SpeedBeforePause = 1.0f;
    bool m_ShuttingDown = false;
    std::vector<std::function<void()>> m_ShutdownHooks;
};

} // namespace fw
