/*
 * Checks which items a pointer position hits, in what order, and what pointer events do when they
 * arrive. Small item trees are built in C++ or QML; RaycastAll lists the hits front to back, and
 * Send hands one event to one item. Two recording items show the receiving side, one through raw
 * Qt mouse events and one through the pointer hooks. A click has two sources: a forwarder sends it
 * as an event of its own, while with real window input the item derives it from the release.
 */
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "engine/OpacityGroup.h"
#include "engine/PointerHandlerItem.h"
#include "engine/PointerRaycaster.h"

using namespace engine;

namespace {

// A plain Qt Quick item (not a PointerHandlerItem) that records the raw mouse events it gets.
class RawItem : public QQuickItem
{
  public:
    explicit RawItem(QQuickItem* parent, const QString& name, QRectF rect) : QQuickItem(parent)
    {
        setObjectName(name);
        setPosition(rect.topLeft());
        setSize(rect.size());
        // Accepting a button is what makes a plain item a hit target: the bare QQuickItem wrappers
        // in these tests accept none and are not listed.
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    QStringList events;
    QPointF lastLocal;

  protected:
    void mousePressEvent(QMouseEvent* e) override { Record("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record("release", e); }
    void mouseMoveEvent(QMouseEvent* e) override { Record("move", e); }

  private:
    void Record(const char* what, QMouseEvent* e)
    {
        events << QString::fromLatin1(what);
        lastLocal = e->position();
        // Send returns whether the event was accepted, so its result is true for this item.
        e->accept();
    }
};

// Records the hooks in the order they are called. Entries pile up across events, so a test clears
// the list before it checks a new phase.
class HookItem : public PointerHandlerItem
{
  public:
    explicit HookItem(QQuickItem* parent) : PointerHandlerItem(parent) {}
    QStringList events;
    void OnPointerDown(QPointF, Qt::MouseButton) override { events << "down"; }
    void OnPointerUp(QPointF, Qt::MouseButton) override { events << "up"; }
    void OnPointerEnter() override { events << "enter"; }
    void OnPointerExit() override { events << "exit"; }
    void OnPointerClick() override { events << "click"; }
    void OnSubmit() override { events << "submit"; }
};

// Turns hits into names, so that a failed comparison prints the actual order and not pointers.
QStringList Names(const std::vector<QQuickItem*>& items)
{
    QStringList names;
    for (QQuickItem* item : items)
        names << item->objectName();
    return names;
}

} // namespace

TEST(PointerRaycaster, HitsFrontToBackLikeQtDelivery)
{
    QQuickItem root;
    root.setSize({400, 400});
    auto* back = new RawItem(&root, "Back", {0, 0, 200, 200});
    auto* child = new RawItem(back, "BackChild", {0, 0, 50, 50});
    auto* behind = new RawItem(back, "BehindBack", {0, 0, 50, 50});
    behind->setZ(-1); // painted behind its parent
    new RawItem(&root, "Front", {0, 0, 100, 100});
    auto* raised = new RawItem(&root, "Raised", {0, 0, 30, 30});
    raised->setZ(5);
    auto* lowered = new RawItem(&root, "Lowered", {0, 0, 30, 30});
    lowered->setZ(-5);
    // Not a target itself, but its child is; transparency does not stop hits.
    auto* wrapper = new QQuickItem(&root);
    wrapper->setSize({400, 400});
    wrapper->setOpacity(0.0);
    new RawItem(wrapper, "InWrapper", {10, 10, 10, 10});
    (void)child;

    // Raised leads with z 5. Front and the wrapper share z 0, and the wrapper was added later, so
    // InWrapper comes before Front. Back's subtree follows as a block, with BehindBack (z -1)
    // below its parent. Lowered has z -5 and is last; z ranks siblings only, so BehindBack stays
    // ahead of it.
    EXPECT_EQ(Names(PointerRaycaster::RaycastAll(&root, {15, 15})),
              (QStringList{"Raised", "InWrapper", "Front", "BackChild", "Back", "BehindBack", "Lowered"}));
    EXPECT_EQ(Names(PointerRaycaster::RaycastAll(&root, {150, 150})), QStringList{"Back"});
    // The wrapper covers this point, but it is no target itself and its child ends at 20.
    EXPECT_TRUE(PointerRaycaster::RaycastAll(&root, {300, 300}).empty());
    EXPECT_TRUE(PointerRaycaster::RaycastAll(static_cast<QQuickItem*>(nullptr), {0, 0}).empty());
}

TEST(PointerRaycaster, SkipsWhatCannotReceive)
{
    QQuickItem root;
    root.setSize({400, 400});
    auto* hidden = new RawItem(&root, "Hidden", {0, 0, 100, 100});
    new RawItem(hidden, "UnderHidden", {0, 0, 10, 10});
    // UnderHidden is not hidden by itself; it drops out because its parent is.
    hidden->setVisible(false);
    auto* disabled = new RawItem(&root, "Disabled", {0, 0, 100, 100});
    disabled->setEnabled(false);
    auto* clipper = new QQuickItem(&root);
    clipper->setSize({5, 5});
    clipper->setClip(true);
    new RawItem(clipper, "Clipped", {0, 0, 100, 100}); // sticks out of its clipping parent
    auto* group = new QQuickItem(&root);
    group->setSize({400, 400});
    // The flag has to outlive this temporary OpacityGroup, and it applies to items below the
    // group: NonBlocking would be hit without it.
    OpacityGroup(group).SetBlocksRaycasts(false);
    new RawItem(group, "NonBlocking", {0, 0, 100, 100});
    auto* optedOut = new RawItem(&root, "OptedOut", {0, 0, 100, 100});
    // The property overrides the default both ways: false removes an item that accepts buttons,
    // and true, set below, adds a plain item that accepts none.
    optedOut->setProperty(PointerRaycaster::RaycastTargetProperty, false);
    auto* optedIn = new QQuickItem(&root);
    optedIn->setObjectName("OptedIn");
    optedIn->setSize({100, 100});
    optedIn->setProperty(PointerRaycaster::RaycastTargetProperty, true);

    // The clipper is 5 by 5, so (20, 20) misses Clipped although its own rectangle reaches 100,
    // while (2, 2) lies inside both.
    EXPECT_EQ(Names(PointerRaycaster::RaycastAll(&root, {20, 20})), QStringList{"OptedIn"});
    EXPECT_EQ(Names(PointerRaycaster::RaycastAll(&root, {2, 2})), (QStringList{"OptedIn", "Clipped"}));
}

TEST(PointerRaycaster, SendDeliversRealMouseEventsInLocalCoordinates)
{
    QQuickItem root;
    root.setSize({400, 400});
    auto* target = new RawItem(&root, "Target", {100, 50, 100, 100});

    // The position is given in the root's coordinates and converted for the target at (100, 50):
    // 120 - 100 = 20 and 70 - 50 = 20.
    EXPECT_TRUE(PointerRaycaster::Send(target, PointerEvent::Press, {120, 70}));
    EXPECT_EQ(target->lastLocal, QPointF(20, 20));
    EXPECT_TRUE(PointerRaycaster::Send(target, PointerEvent::Move, {130, 80}));
    EXPECT_TRUE(PointerRaycaster::Send(target, PointerEvent::Release, {130, 80}));
    EXPECT_EQ(target->events, (QStringList{"press", "move", "release"}));

    // Click and Submit mean nothing to a plain item.
    EXPECT_FALSE(PointerRaycaster::Send(target, PointerEvent::Click, {130, 80}));
    EXPECT_FALSE(PointerRaycaster::Send(target, PointerEvent::Submit, {130, 80}));
    EXPECT_FALSE(PointerRaycaster::Send(nullptr, PointerEvent::Press, {0, 0}));
    // Still the three events from above, so the refused sends left nothing behind in the target.
    EXPECT_EQ(target->events.size(), 3);

    // An item that ignores the event reports it as not accepted.
    QQuickItem plain(&root);
    EXPECT_FALSE(PointerRaycaster::Send(&plain, PointerEvent::Press, {0, 0}));
}

TEST(PointerHandlerItem, ForwardedEventsReachHooksWithoutAnExtraClick)
{
    QQuickItem root;
    root.setSize({400, 400});
    HookItem item(&root);
    item.setSize({100, 100});

    PointerRaycaster::Send(&item, PointerEvent::Press, {10, 10});
    PointerRaycaster::Send(&item, PointerEvent::Release, {10, 10});
    // No hover comes before a forwarded press, so the item reports enter ahead of down. The
    // release adds no click, or the forwarder's own Click would count twice.
    EXPECT_EQ(item.events, (QStringList{"enter", "down", "up"}));
    item.events.clear();
    // The forwarder sends the click itself: submit, then click.
    EXPECT_TRUE(PointerRaycaster::Send(&item, PointerEvent::Submit, {10, 10}));
    EXPECT_TRUE(PointerRaycaster::Send(&item, PointerEvent::Click, {10, 10}));
    // Leave ends the hover that the forwarded press began, hence the exit without a second enter.
    PointerRaycaster::Send(&item, PointerEvent::Leave, {200, 200});
    EXPECT_EQ(item.events, (QStringList{"submit", "click", "exit"}));
}

TEST(PointerHandlerItem, RealInputClicksOnlyWhenReleasedOverTheItem)
{
    QQuickWindow window;
    window.resize(400, 400);
    // The item is on the stack but has a parent that would delete it. Declared after the window,
    // it is destroyed first and detaches itself in time.
    HookItem item(window.contentItem());
    item.setSize({100, 100});
    window.show();
    // Real input is delivered through the window, so the test waits until it is on screen before
    // sending any.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(item.events.contains("down"));
    EXPECT_EQ(item.events.filter("click").size(), 1);
    // The click follows the up hook, so code in a click handler can rely on the press having
    // ended.
    EXPECT_LT(item.events.indexOf("up"), item.events.indexOf("click"));

    // Pressed, dragged off (the grab turns it into an exit), released outside: no click.
    item.events.clear();
    // The item ends at 100, so the move to (300, 300) is well outside it.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&window, QPoint(300, 300));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(item.events.contains("exit"));
    EXPECT_TRUE(item.events.contains("up"));
    EXPECT_FALSE(item.events.contains("click"));
}

TEST(PointerRaycaster, QmlDeclaredFlagsAndMouseAreas)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Here the raycast flags are declared as QML properties and not set from C++. Mask is fully
    // transparent and accepts no buttons, so only its raycastTarget flag makes it a hit.
    component.setData(R"qml(
import QtQuick
Item {
    width: 400; height: 400
    property int clicks: 0
    MouseArea { objectName: "Area"; width: 100; height: 100; onClicked: parent.clicks++ }
    Item {
        property bool blocksRaycasts: false
        width: 400; height: 400
        MouseArea { objectName: "Ignored"; width: 100; height: 100 }
    }
    Rectangle { objectName: "Mask"; property bool raycastTarget: true; width: 400; height: 400; opacity: 0 }
}
)qml",
                      QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();

    const std::vector<QQuickItem*> hits = PointerRaycaster::RaycastAll(root.get(), {50, 50});
    // Mask is declared last and so lies on top; Ignored is removed by the flag on its parent. The
    // check is fatal because hits[1] is read below.
    ASSERT_EQ(Names(hits), (QStringList{"Mask", "Area"}));

    // A stock MouseArea reacts to forwarded press and release like to a real tap.
    EXPECT_TRUE(PointerRaycaster::Send(hits[1], PointerEvent::Press, {50, 50}));
    PointerRaycaster::Send(hits[1], PointerEvent::Release, {50, 50});
    // The area's onClicked counts on its parent, which is the root, so the result is read there.
    EXPECT_EQ(root->property("clicks").toInt(), 1);
}
