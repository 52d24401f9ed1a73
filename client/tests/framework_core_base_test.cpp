/*
 * Checks how BaseComponent drives the clock's time scale and shuts the framework down, and how
 * DownloadComponent measures speed. The shutdown test has hooks and components append their names
 * to one shared list, so the list shows the order of the calls.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "engine/FrameClock.h"
#include "framework/BaseComponent.h"
#include "framework/DownloadComponent.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkEntry.h"

namespace {

// Shared by the hooks and the tracing components; a test must clear it before use.
QStringList g_Order;

class TracingComponent : public fw::FrameworkComponent
{
  public:
    explicit TracingComponent(QString name) : m_Name(std::move(name)) {}
    QString Name() const override { return m_Name; }
    void Shutdown() override { g_Order << m_Name; }

  private:
    QString m_Name;
};

// The registry takes one instance per type, so a second traced component needs a type of its own.
class OtherTracingComponent : public TracingComponent
{
  public:
    OtherTracingComponent() : TracingComponent("Other") {}
};

} // namespace

TEST(Base, GameSpeedDrivesTheClockAndPauseRemembersIt)
{
    engine::FrameClock* clock = engine::FrameClock::Instance();
    fw::BaseComponent base;
    base.AttachClock(clock);
    base.SetGameSpeed(2.0f);
    EXPECT_FLOAT_EQ(clock->TimeScale(), 2.0f);

    base.PauseGame();
    EXPECT_TRUE(base.IsGamePaused());
    EXPECT_FLOAT_EQ(clock->TimeScale(), 0.0f);
    base.PauseGame();
    base.ResumeGame();
    EXPECT_FALSE(base.IsGamePaused());
    EXPECT_FLOAT_EQ(base.GameSpeed(), 2.0f) << "a second pause does not overwrite the remembered speed";

    // Negative speeds are clamped to 0.
    base.SetGameSpeed(-3.0f);
    EXPECT_FLOAT_EQ(base.GameSpeed(), 0.0f);
    // Also returns the shared clock to scale 1 for the tests that follow.
    base.ResetNormalGameSpeed();
    EXPECT_TRUE(base.IsNormalGameSpeed());
    EXPECT_FLOAT_EQ(clock->TimeScale(), 1.0f);
}

TEST(Base, ShutdownRunsHooksOnceThenTearsComponentsDownInReverse)
{
    g_Order.clear();
    TracingComponent first("First");
    OtherTracingComponent second;
    fw::BaseComponent base;
    ASSERT_TRUE(fw::FrameworkEntry::Register(&first));
    ASSERT_TRUE(fw::FrameworkEntry::Register(&second));
    ASSERT_TRUE(fw::FrameworkEntry::Register(&base));
    EXPECT_FALSE(fw::FrameworkEntry::Register(&base)) << "one instance per type";
    EXPECT_EQ(fw::FrameworkEntry::Get<fw::BaseComponent>(), &base);
    EXPECT_EQ(fw::FrameworkEntry::Get("Other"), &second);
    EXPECT_EQ(fw::FrameworkEntry::Get<fw::EventComponent>(), nullptr);

    base.AddShutdownHook([] { g_Order << "hook 1"; });
    // A throwing hook must not keep the remaining ones from running. Hooks run last added first,
    // so "hook 1" still comes after this one.
    base.AddShutdownHook([] { throw std::runtime_error("hook failure"); });
    base.AddShutdownHook([] { g_Order << "hook 3"; });
    base.Shutdown(fw::ShutdownType::None);
    // The second call must add nothing to the list.
    base.Shutdown(fw::ShutdownType::None);
    EXPECT_EQ(g_Order, (QStringList{"hook 3", "hook 1", "Other", "First"}));
    // The components live on the stack, so the global registry must not keep pointers to them.
    EXPECT_TRUE(fw::FrameworkEntry::Components().empty());
}

TEST(Download, SpeedIsTheLastSecondOfReportedBytes)
{
    fw::DownloadComponent download;
    EXPECT_FLOAT_EQ(download.CurrentSpeed(0), 0.0f);
    // Times are passed in as milliseconds. At 900 both reports are under a second old, giving
    // 1500; at 1200 only the one from 600 still counts, giving 500.
    download.ReportBytes(1000, 0);
    download.ReportBytes(500, 600);
    EXPECT_FLOAT_EQ(download.CurrentSpeed(900), 1500.0f);
    EXPECT_FLOAT_EQ(download.CurrentSpeed(1200), 500.0f);
    EXPECT_FLOAT_EQ(download.CurrentSpeed(5000), 0.0f);
    EXPECT_EQ(download.TotalBytes(), 1500);
}
