/*
 * Opens, stacks, closes and shuts down UI forms in a Qt Quick window and checks which hooks run,
 * in what order, and what becomes of the items. Small QML files in a temporary folder are found
 * through a loader that registers itself globally, and the registry ties each name to a logic
 * class that logs its hooks in g_Calls. A typical test opens forms, runs the event loop until they
 * are loaded, clears the log and compares the exact list that the next action adds. The logs are
 * globals, so SetUp clears them for each test.
 */
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "framework/AssetLoader.h"
#include "framework/EventComponent.h"
#include "framework/UIComponent.h"
#include "framework/UIFormLogic.h"
#include "framework/UIFormLogicRegistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every hook call, in order, as "<asset>:<hook>".
std::vector<std::string> g_Calls;

// Each override runs the base hook first and records afterwards, so hooks that the base sets off
// in turn are logged ahead of the one that caused them.
class RecordingForm : public fw::UIFormLogic
{
  public:
    explicit RecordingForm(std::string name) : m_Name(std::move(name)) {}
    // Counted and not logged, so that frames passing during a wait do not add entries to g_Calls,
    // whose content is compared exactly.
    int updates = 0;

  protected:
    void Record(const char* hook) { g_Calls.push_back(m_Name + ":" + hook); }
    void OnInit(std::any d) override
    {
        UIFormLogic::OnInit(d);
        Record("Init");
    }
    void OnRecycle() override
    {
        UIFormLogic::OnRecycle();
        Record("Recycle");
    }
    void OnOpen(std::any d) override
    {
        UIFormLogic::OnOpen(d);
        Record("Open");
    }
    void OnClose(bool s, std::any d) override
    {
        UIFormLogic::OnClose(s, d);
        Record("Close");
    }
    void OnPause() override
    {
        UIFormLogic::OnPause();
        Record("Pause");
    }
    void OnResume() override
    {
        UIFormLogic::OnResume();
        Record("Resume");
    }
    void OnCover() override
    {
        UIFormLogic::OnCover();
        Record("Cover");
    }
    void OnReveal() override
    {
        UIFormLogic::OnReveal();
        Record("Reveal");
    }
    void OnRefocus(std::any d) override
    {
        UIFormLogic::OnRefocus(d);
        Record("Refocus");
    }
    void OnUpdate(float e, float r) override
    {
        UIFormLogic::OnUpdate(e, r);
        ++updates;
    }
    void OnDepthChanged(int g, int d) override
    {
        UIFormLogic::OnDepthChanged(g, d);
        // The first number belongs to the group and the second to the form's place in it: the
        // first form in "Top", added with 1, logs "Depth1.1". The temporary string lives until
        // Record returns, and Record copies the text.
        Record(("Depth" + std::to_string(g) + "." + std::to_string(d)).c_str());
    }

  private:
    std::string m_Name;
};

// Whether each watching form's item was still there when the form's logic was destroyed.
std::vector<bool> g_ItemAliveWhenLogicDied;

// Watches its own item the way real forms do (a handler on the item's signals that uses the form).
class WatchingForm : public fw::UIFormLogic
{
  public:
    // The QPointer turns null when the item is deleted, and members are still intact while the
    // destructor body runs. A false entry therefore means that the item went first.
    ~WatchingForm() override { g_ItemAliveWhenLogicDied.push_back(!m_Item.isNull()); }
    int childrenChanges = 0;

  protected:
    void OnInit(std::any d) override
    {
        UIFormLogic::OnInit(d);
        m_Item = Item();
        // The item is both sender and context, so the connection ends with the item and not with
        // the form. The handler uses this, so the form has to outlive its item.
        QObject::connect(m_Item, &QQuickItem::childrenChanged, m_Item, [this] { ++childrenChanges; });
    }

  private:
    QPointer<QQuickItem> m_Item;
};

// Serves form files from a temporary folder by asset name.
class FolderLoader : public fw::IAssetLoader
{
  public:
    // There is one global loader. It is set for the life of this object and cleared in the
    // destructor, so two of these must not overlap.
    explicit FolderLoader(QString dir) : m_Dir(std::move(dir)) { fw::AssetLoader::Set(this); }
    ~FolderLoader() override { fw::AssetLoader::Set(nullptr); }
    // Answers neither callback; forms are found through the path from ResolvePath.
    void LoadAsset(const QString&, int, fw::AssetLoadSuccess, fw::AssetLoadFailure) override {}
    QString ResolvePath(const QString& assetName) const override { return m_Dir + "/" + assetName; }

  private:
    QString m_Dir;
};

// Runs the event loop in slices of at most 10 ms. A condition that already holds returns at once
// without handling events, and the last check after the deadline still counts a change made by the
// final slice.
template <class Pred> bool WaitFor(Pred pred, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

class UIManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Write("A.qml", "import QtQuick\nItem { Item { objectName: \"Inner\" } }\n");
        Write("B.qml", "import QtQuick\nItem {}\n");
        Write("C.qml", "import QtQuick\nItem {}\n");
        // Item has no property called nonsense, so this file exists but does not compile.
        Write("Broken.qml", "import QtQuick\nItem { nonsense: 1 }\n");
        // The lambda keeps a copy of the pointer, which stays valid after the loop because string
        // literals live as long as the program. The names are registered without the ".qml" that
        // the asset names carry.
        for (const char* name : {"A", "B", "C", "Broken"})
            fw::UIFormLogicRegistry::Register(name, [name] { return std::make_unique<RecordingForm>(name); });
        Write("W.qml", "import QtQuick\nItem { Item {} Item {} }\n");
        fw::UIFormLogicRegistry::Register("W", [] { return std::make_unique<WatchingForm>(); });
        g_ItemAliveWhenLogicDied.clear();

        window.resize(1080, 1920);
        // The window's content item is the parent and so owns the root; the fixture does not
        // delete it.
        root = new QQuickItem(window.contentItem());
        root->setObjectName("UI Form Instances");
        root->setSize(QSizeF(1080, 1920));
        ui.SetEngine(&qml);
        ui.SetInstanceRoot(root);
        ui.SetEventComponent(&events);
        ui.AddUIGroup("Default", 0);
        ui.AddUIGroup("Top", 1);
        g_Calls.clear();
    }

    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Waits for loading to end, not to succeed: for a missing or broken file it returns the serial
    // of a form that does not exist.
    int Open(const QString& asset, bool pauseCovered = false, const QString& group = "Default")
    {
        const int serial = ui.OpenUIForm(asset + ".qml", group, 0, pauseCovered);
        EXPECT_TRUE(WaitFor([&] { return !ui.IsLoadingUIForm(serial); }));
        return serial;
    }

    // ui comes last and is therefore destroyed first, while the events, window, engine and loader
    // it works with are still there.
    QTemporaryDir dir;
    FolderLoader loader{dir.path()};
    QQmlEngine qml;
    QQuickWindow window;
    QQuickItem* root = nullptr;
    fw::EventComponent events;
    fw::UIComponent ui;
};

TEST_F(UIManagerTest, OpensAsynchronouslyUnderTheGroupNodeAndRaisesSuccess)
{
    std::vector<int> successes;
    events.Subscribe(fw::UIFormEventArgs::OpenUIFormSuccessEventId, [&](QObject*, const fw::GameEventArgs& args) {
        successes.push_back(static_cast<const fw::UIFormEventArgs&>(args).serialId);
    });

    const int serial = ui.OpenUIForm("A.qml", "Default", 50, false, std::any(7));
    EXPECT_TRUE(ui.IsLoadingUIForm(serial));
    EXPECT_TRUE(ui.IsLoadingUIForm(QString("A.qml")));
    EXPECT_FALSE(ui.HasUIForm(serial));
    EXPECT_TRUE(g_Calls.empty()) << "nothing may run inside OpenUIForm";

    ASSERT_TRUE(WaitFor([&] { return ui.HasUIForm(serial); }));
    fw::UIFormLogic* form = ui.GetUIForm(serial);
    // The path leads through the instance root, the group node and a clone named after the asset
    // without its extension. Inner is the child written in A.qml, so its parent must be the form's
    // own item.
    EXPECT_EQ(engine::NodePath::Find(window.contentItem(), "UI Form Instances/UI Group - Default/A(Clone)/Inner")
                  ->parentItem(),
              form->Item());
    EXPECT_TRUE(form->Available());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->UIGroup()->Name(), "Default");
    EXPECT_EQ(form->UIFormAssetName(), "A.qml");
    // The event gets a wait of its own, as it may arrive after the form can already be found.
    ASSERT_TRUE(WaitFor([&] { return !successes.empty(); }));
    EXPECT_EQ(successes, std::vector<int>{serial});
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:Init", "A:Open", "A:Depth0.1"}));
}

// Covers three ways to fail: no file, a file that does not compile and an unknown group. Each must
// raise the failure event, and the log must name the full path or the group.
TEST_F(UIManagerTest, MissingAndBrokenAssetsFailWithTheirPath)
{
    std::vector<QString> failures;
    events.Subscribe(fw::UIFormEventArgs::OpenUIFormFailureEventId, [&](QObject*, const fw::GameEventArgs& args) {
        failures.push_back(static_cast<const fw::UIFormEventArgs&>(args).assetName);
    });
    Log::ClearHistory();
    const int missing = Open("Nowhere");
    const int broken = Open("Broken");
    const int noGroup = ui.OpenUIForm("A.qml", "NoSuchGroup");
    ASSERT_TRUE(WaitFor([&] { return failures.size() == 3; }));
    EXPECT_FALSE(ui.HasUIForm(missing));
    EXPECT_FALSE(ui.HasUIForm(broken));
    EXPECT_FALSE(ui.HasUIForm(noGroup));
    const QString log = Log::LastLines(20).join('\n');
    EXPECT_TRUE(log.contains(dir.filePath("Nowhere.qml"))) << log.toStdString();
    EXPECT_TRUE(log.contains(dir.filePath("Broken.qml"))) << log.toStdString();
    EXPECT_TRUE(log.contains("NoSuchGroup"));
}

TEST_F(UIManagerTest, ClosedInstanceIsReusedWithoutInit)
{
    const int first = Open("A");
    QQuickItem* item = ui.GetUIForm(first)->Item();
    ui.CloseUIForm(first);
    EXPECT_FALSE(ui.HasUIForm(first));
    EXPECT_EQ(engine::NodePath::Find(window.contentItem(), "UI Form Instances/UI Group - Default/A(Clone)"), nullptr)
        << "a pooled instance must not be found by path";
    g_Calls.clear();

    // A pooled instance opens within the call, which is why no wait follows. The pool is not tied
    // to a group: the item closed in "Default" moves to "Top", and Recycle runs in place of Init.
    const int second = ui.OpenUIForm("A.qml", "Top");
    ASSERT_TRUE(ui.HasUIForm(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(ui.GetUIForm(second)->Item(), item);
    EXPECT_EQ(item->parentItem()->objectName(), "UI Group - Top");
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:Recycle", "A:Open", "A:Depth1.1"}));
}

// Follows three stacked forms through cover, pause, close and refocus. B is opened without pausing
// what it covers, so A only gets Cover at first.
TEST_F(UIManagerTest, PauseCoverAndDepthFollowTheStack)
{
    const int a = Open("A");
    Open("B");
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:Init", "A:Open", "A:Depth0.1", "B:Init", "B:Open", "B:Depth0.2",
                                                 "A:Cover"}));
    g_Calls.clear();

    const int c = Open("C", true);
    // C pauses what it covers: B is paused before it is covered, and was covered already.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"C:Init", "C:Open", "C:Depth0.3", "B:Pause", "B:Cover", "A:Pause"}));
    // The pause reaches past B to A, the lowest form, and a paused form is hidden as well.
    EXPECT_FALSE(ui.GetUIForm(a)->Visible());
    g_Calls.clear();

    ui.CloseUIForm(c);
    // The way back mirrors the way in. B is on top again and gets Reveal and then Resume, while A
    // only resumes because B still covers it.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"C:Close", "B:Reveal", "B:Resume", "A:Resume"}));
    EXPECT_TRUE(ui.GetUIForm(a)->Visible());
    g_Calls.clear();

    ui.RefocusUIForm(ui.GetUIForm(a));
    // Refocus moves A to the top: A takes depth 2 and is revealed, B drops to depth 1 and is
    // covered. The Refocus hook comes last, when the stack is already in its new order.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:Depth0.2", "A:Reveal", "B:Depth0.1", "B:Cover", "A:Refocus"}));
}

TEST_F(UIManagerTest, CloseWhileLoadingDropsTheForm)
{
    const int serial = ui.OpenUIForm("B.qml", "Default");
    ui.CloseUIForm(serial);
    EXPECT_FALSE(ui.IsLoadingUIForm(serial));
    // Opening A runs the event loop, which gives the cancelled load of B its chance to finish. B
    // must still not appear.
    const int other = Open("A");
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui.HasUIForm(serial));
    EXPECT_TRUE(ui.HasUIForm(other));
    EXPECT_EQ(ui.GetAllLoadedUIForms().size(), 1);
}

TEST_F(UIManagerTest, OpenFormsUpdateEveryFrameUntilClosed)
{
    const int serial = Open("A");
    auto* form = static_cast<RecordingForm*>(ui.GetUIForm(serial));
    // The clock is stepped by hand, so the number of updates is exact: two steps, two updates, and
    // none for the step after the close.
    engine::FrameClock::Instance()->StepForTest(0.016f);
    engine::FrameClock::Instance()->StepForTest(0.016f);
    EXPECT_EQ(form->updates, 2);
    // The pointer can still be read after this because the pool keeps the closed instance.
    ui.CloseUIForm(serial);
    engine::FrameClock::Instance()->StepForTest(0.016f);
    EXPECT_EQ(form->updates, 2);
}

// A form is destroyed item first, whichever way it goes: closed beyond what the pool keeps (on a
// later turn), or dropped from the pool at shutdown. The other way round the item's last signals,
// sent while its children leave it, would reach a form that is already gone.
TEST_F(UIManagerTest, AFormsItemGoesBeforeItsLogic)
{
    ui.SetInstanceCapacity(1);
    // Both forms are open at once, so the second cannot reuse the first. With room for one in the
    // pool, closing both leaves one kept and one to be destroyed.
    const int kept = Open("W");
    const int dropped = Open("W");
    ui.CloseUIForm(kept);
    ui.CloseUIForm(dropped);
    EXPECT_TRUE(g_ItemAliveWhenLogicDied.empty()) << "the close may come from inside the form: not at once";
    ASSERT_TRUE(WaitFor([] { return g_ItemAliveWhenLogicDied.size() == 1; }));
    ui.Shutdown();
    // One entry comes from the surplus form and one from the pool at shutdown; false in both means
    // that the item was already gone.
    EXPECT_EQ(g_ItemAliveWhenLogicDied, (std::vector<bool>{false, false}));
}

TEST_F(UIManagerTest, ShutdownClosesEverythingAsShutdown)
{
    Open("A");
    Open("B");
    ui.Shutdown();
    EXPECT_TRUE(ui.GetAllLoadedUIForms().isEmpty());
    EXPECT_FALSE(ui.HasUIForm(QString("A.qml")));
}

} // namespace

TEST_F(UIManagerTest, ReadyFormsOpenHigherPriorityFirst)
{
    // Compile both documents once, so the next opens are ready in the same turn.
    const int b = Open("B");
    const int c = Open("C");
    ui.CloseUIForm(b);
    ui.CloseUIForm(c);
    ui.OpenUIForm("B.qml", "Default", 0, false); // reuse the closed instances
    ui.OpenUIForm("C.qml", "Default", 0, false);
    g_Calls.clear();

    // The reopened forms above emptied the pool, so both of these need new instances and will log
    // Init. The low priority is asked for first, so plain request order would log B:Init before
    // C:Init and fail the test.
    const int low = ui.OpenUIForm("B.qml", "Default", 10, false);
    const int high = ui.OpenUIForm("C.qml", "Default", 50, false);
    ASSERT_TRUE(WaitFor([&] { return ui.HasUIForm(low) && ui.HasUIForm(high); }));
    const auto first = std::find_if(g_Calls.begin(), g_Calls.end(),
                                    [](const std::string& call) { return call.ends_with(":Init"); });
    ASSERT_NE(first, g_Calls.end());
    EXPECT_EQ(*first, "C:Init") << "the higher priority form is made first";
}
