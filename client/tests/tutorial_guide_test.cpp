/*
 * Drives the tutorial's guide overlay and its mask with synthetic mouse events, hand-stepped
 * frames and grabbed images, checking who receives a click, how the hole's radius moves and where
 * the message panel lands. The first fixture loads a QML scene, activates the guide layer and
 * counts clicks on two buttons and calls of the guide's callback; its tests aim the guide, send
 * input through the window and read the counters. The hole moves as the shared frame clock is
 * stepped. The second fixture shows a bare mask on a scaled stage and compares pixels. Both lay
 * out in a 1080 by 1920 design space.
 */
#include "engine/FrameClock.h"
#include "engine/NodePath.h"
#include "engine/PointerRaycaster.h"
#include "tutorial/Guide.h"
#include "tutorial/GuideLayer.h"
#include "tutorial/GuideMask.h"
#include "tutorial/TutorialQml.h"
#include "ui/CommonButton.h"
#include "ui/UiQml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A screen of the design's size: a root layer, a form with two buttons over a catch-all mouse area,
// and the guide layer on top, as the first scene stacks them.
const QByteArray Layout = R"qml(
import QtQuick
import Zishi.Ui 1.0
import Zishi.Tutorial 1.0
Item {
    width: 1080; height: 1920
    Item { id: canvas; objectName: "Canvas"; anchors.fill: parent }
    Item {
        objectName: "Form"
        anchors.fill: parent
        property int presses: 0
        property int wheels: 0
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: parent.presses++
            onWheel: parent.wheels++
        }
        CommonButton {
            objectName: "Target"
            x: 140; y: 1500; width: 800; height: 160
            Rectangle { objectName: "Badge"; property bool raycastTarget: true; x: 700; width: 100; height: 100 }
        }
        CommonButton { objectName: "Other"; x: 140; y: 200; width: 800; height: 160 }
        Item { objectName: "Probe" }
    }
    GuideLayer {
        objectName: "GuideLayer"
        anchors.fill: parent
        Guide { objectName: "Guide"; anchors.fill: parent; rootLayer: canvas }
    }
}
)qml";

constexpr float Frame = 1.0f / 60;

// `seconds` is the length of one frame, not the total: Step(Frame, 240) advances four seconds in
// 240 updates. Zero frames does nothing, and zero seconds still runs the updates, which is how a
// paused game is imitated.
void Step(float seconds, int frames = 1)
{
    for (int i = 0; i < frames; ++i)
        engine::FrameClock::Instance()->StepForTest(seconds);
}

class GuideTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Both registrations come before setData, because the layout imports Zishi.Ui and
        // Zishi.Tutorial and could not be created without them.
        UiQml::RegisterTypes();
        TutorialQml::RegisterTypes();
        QQmlComponent component(&qml);
        component.setData(Layout, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so the
        // tests may use these pointers without checking them.
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window.resize(1080, 1920);
        // This sets the visual parent, which puts the scene in the window; the unique_ptr still
        // owns the root item.
        root->setParentItem(window.contentItem());
        window.show();

        layer = engine::NodePath::FindComponent<GuideLayer>(root.get(), "GuideLayer");
        guide = engine::NodePath::FindComponent<Guide>(root.get(), "GuideLayer/Guide");
        target = engine::NodePath::FindComponent<CommonButton>(root.get(), "Form/Target");
        other = engine::NodePath::FindComponent<CommonButton>(root.get(), "Form/Other");
        form = engine::NodePath::Find(root.get(), "Form");
        ASSERT_TRUE(layer && guide && target && other && form);
        ASSERT_EQ(layer->GetGuide(), guide);
        target->AddOnClickListener([this] { ++targetClicks; });
        other->AddOnClickListener([this] { ++otherClicks; });
        // Activation happens in SetUp, so a spy a test attaches later does not see this first
        // change.
        layer->SetActive(true);
    }

    // Aims the hole at the target and makes the target the one place where a click counts. The
    // `false` is what separates this from the full-screen steps, which pass true and count a click
    // anywhere. Tests call it again to start a new round.
    void FocusOnTarget()
    {
        guide->SetNextTarget(target, false, [this] { ++counted; });
        guide->SetClickTarget(target);
    }

    // Nothing on the form saw anything, and no click counted.
    void ExpectNothingReceived(const char* what) const
    {
        EXPECT_EQ(targetClicks, 0) << what;
        EXPECT_EQ(otherClicks, 0) << what;
        EXPECT_EQ(form->property("presses").toInt(), 0) << what;
        EXPECT_EQ(form->property("wheels").toInt(), 0) << what;
        EXPECT_EQ(counted, 0) << what;
        // Full opacity shows that no press is still dimming the button. After a press that did
        // land, step the clock by the fade time first, or the fade itself fails this check.
        EXPECT_FLOAT_EQ(float(target->opacity()), 1.0f) << what;
    }

    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&window, button, Qt::NoModifier, at);
    }

    // Scene coordinates are the window's own, which is what QTest's mouse functions expect, so the
    // result can be passed straight to Click.
    static QPoint CentreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Members are destroyed in reverse order: the root item goes first, then the window it is
    // shown in, then the engine that created it. Keep the engine declared first.
    QQmlEngine qml;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    GuideLayer* layer = nullptr;
    Guide* guide = nullptr;
    CommonButton* target = nullptr;
    CommonButton* other = nullptr;
    QQuickItem* form = nullptr;
    int targetClicks = 0;
    int otherClicks = 0;
    int counted = 0;
};

TEST_F(GuideTest, HoleStartsOverTheWholeScreenAndSmoothsOntoTheTarget)
{
    FocusOnTarget();
    // The circle through the target's corners, centred on it; the start uncovers the farthest corner.
    EXPECT_EQ(guide->Center(), QPointF(540, 1580));
    // Diameter() holds the distance from the centre to a corner: half of 800 by 160 is 400 by 80,
    // and hypot(400, 80) = 407.922. The start reaches from (540, 1580) to the screen corner (0,
    // 0): hypot(540, 1580) = 1669.731.
    EXPECT_NEAR(guide->Diameter(), 407.922f, 1e-3f);
    EXPECT_NEAR(guide->CurrentSize(), 1669.731f, 1e-3f);
    EXPECT_EQ(guide->MaxDm(), guide->CurrentSize());
    EXPECT_EQ(guide->Mask()->Center(), QPointF(540, 1580));
    EXPECT_EQ(guide->GetClickType(), Guide::ClickOnTarget);
    EXPECT_TRUE(guide->ShouldAnimate());

    // smooth time 0.3 s at 60 frames a second: ω = 6.67, x = 0.111 per frame
    struct Sample
    {
        int frame;
        float radius;
    };
    // Sample frames are counted from the start, so each pass steps only the difference: from frame
    // 3 to frame 10 is 7 steps. The first samples fall by 7.1, 19.5 and 29.2, since the hole
    // starts at rest and gathers speed.
    int at = 0;
    for (const Sample s : {Sample{1, 1662.674f}, Sample{2, 1643.181f}, Sample{3, 1613.939f}, Sample{10, 1286.086f},
                           Sample{30, 603.819f}, Sample{60, 420.339f}, Sample{120, 407.951f}}) {
        Step(Frame, s.frame - at);
        at = s.frame;
        EXPECT_NEAR(guide->CurrentSize(), s.radius, 0.02f) << "frame " << s.frame;
        EXPECT_FLOAT_EQ(float(guide->Mask()->Radius()), guide->CurrentSize()) << "frame " << s.frame;
    }
    // Settled on the target (until a frame's step is below a millionth of the radius) without
    // overshooting it, and still watching: only a cancel stops it.
    Step(Frame, 240);
    EXPECT_NEAR(guide->CurrentSize(), guide->Diameter(), 0.01f);
    EXPECT_GE(guide->CurrentSize(), guide->Diameter());
    EXPECT_TRUE(guide->ShouldAnimate());

    // A paused game leaves the hole where it is.
    guide->CancelFocus();
    const float before = guide->CurrentSize();
    // The cancel has already given the hole a larger radius to move to, so it is only the
    // zero-length frames that keep it still.
    Step(0.0f, 10);
    EXPECT_EQ(guide->CurrentSize(), before);
    EXPECT_TRUE(guide->ShouldAnimate());

    // Re-opening goes to 1.5 times the start and then stops the animation.
    EXPECT_NEAR(guide->Diameter(), 1.5f * guide->MaxDm(), 1e-3f);
    Step(Frame, 600);
    EXPECT_FALSE(guide->ShouldAnimate());
    EXPECT_NEAR(guide->CurrentSize(), 1.5f * guide->MaxDm(), 0.05f);
}

// The root layer is 1920 high and y grows downwards, so the dividing line is 960. The middle cases
// pin the boundary: a centre at 959.25 is above, while 880 + 160 / 2 = 960 exactly is not.
TEST_F(GuideTest, TargetAboveMeansTheUpperHalfOfTheRootLayer)
{
    struct Case
    {
        QRectF rect;
        bool above;
    };
    QQuickItem* probe = engine::NodePath::Find(root.get(), "Form/Probe");
    for (const Case c : {Case{{140, 200, 800, 160}, true}, Case{{0, 959, 100, 0.5}, true},
                         Case{{140, 880, 800, 160}, false}, Case{{140, 1500, 800, 160}, false}}) {
        probe->setPosition(c.rect.topLeft());
        probe->setSize(c.rect.size());
        guide->SetNextTarget(probe, true, {});
        EXPECT_EQ(guide->IsTargetAbove(), c.above) << "centre y " << c.rect.center().y();
    }
}

TEST_F(GuideTest, AtTypeZeroOnlyTheTargetReceivesAndCounts)
{
    FocusOnTarget();
    Click(CentreOf(other));
    Click(QPoint(40, 1000));
    Click(CentreOf(target), Qt::RightButton);
    // The wheel event is built by hand and sent to the window, over a bare part of the form where
    // the catch-all mouse area would count it if it got through.
    QWheelEvent wheel(QPointF(40, 1000), window.mapToGlobal(QPointF(40, 1000)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    QTest::mouseMove(&window, CentreOf(other));
    EXPECT_FALSE(other->IsPointerInside()) << "no hover either";
    ExpectNothingReceived("beside the target");

    // The button under the hole works as if the overlay were not there: dims while pressed, clicks
    // on release, and the click counts once.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, CentreOf(target));
    EXPECT_FLOAT_EQ(float(target->opacity()), CommonButton::OnClickAlpha);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, CentreOf(target));
    EXPECT_EQ(targetClicks, 1);
    EXPECT_EQ(counted, 1);
    // The button takes the press itself, so the mouse area behind it stays at zero.
    EXPECT_EQ(form->property("presses").toInt(), 0);

    // Cleared, the same click reaches nothing.
    guide->ClearTarget();
    Click(CentreOf(target));
    EXPECT_EQ(targetClicks, 1);
    EXPECT_EQ(counted, 1);
}

TEST_F(GuideTest, ClickOnAChildHitBeforeTheTargetIsDeliveredToTheTarget)
{
    FocusOnTarget();
    QQuickItem* badge = engine::NodePath::Find(target, "Badge");
    // The badge sits at x 700 inside the target, so its centre is (140 + 700 + 50, 1500 + 50) =
    // (890, 1550) in the scene.
    const QPointF point = badge->mapToScene(QPointF(50, 50));
    const std::vector<QQuickItem*> hits = engine::PointerRaycaster::RaycastAll(&window, point);
    // Hits are listed front to back. The size is asserted first because the next lines index three
    // entries.
    ASSERT_GE(hits.size(), 3u);
    EXPECT_EQ(hits[0], guide);
    EXPECT_EQ(hits[1], badge) << "the child is in front of the target";
    EXPECT_EQ(hits[2], target);

    Click(point.toPoint());
    EXPECT_EQ(targetClicks, 1);
    EXPECT_EQ(counted, 1);
}

TEST_F(GuideTest, PressAndReleaseMustBothBeOnTheTarget)
{
    struct Case
    {
        const char* what;
        QPoint press;
        QPoint release;
    };
    const QPoint on = CentreOf(target);
    const QPoint beside(40, 1000);
    for (const Case c : {Case{"pressed on it, released beside it", on, beside},
                         Case{"pressed beside it, released on it", beside, on}}) {
        FocusOnTarget();
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, c.press);
        QTest::mouseMove(&window, c.release);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, c.release);
        // In the first case the press has dimmed the button; a step of the whole fade time brings
        // it back to full opacity, which ExpectNothingReceived requires.
        Step(CommonButton::FadeTime);
        ExpectNothingReceived(c.what);
        EXPECT_FALSE(target->IsPressed()) << c.what << ": the button let go";
    }
    // And the next tap is a clean click.
    Click(on);
    EXPECT_EQ(targetClicks, 1);
    EXPECT_EQ(counted, 1);
}

TEST_F(GuideTest, FullScreenStepCountsAClickAnywhereWithoutPassingIt)
{
    guide->SetNextTarget(target, true, [this] { ++counted; });
    Click(CentreOf(target));
    Click(QPoint(40, 40));
    Click(QPoint(40, 40), Qt::RightButton);
    // Two of the three clicks count: the right button does not, even when a click anywhere is
    // accepted.
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(targetClicks, 0);
    EXPECT_EQ(form->property("presses").toInt(), 0);

    // With a click target as well, a click on it still counts once.
    guide->SetClickTarget(target);
    Click(CentreOf(target));
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(targetClicks, 1);
}

TEST_F(GuideTest, MaskAllStopsTheAnimationAndCountsAnyClick)
{
    FocusOnTarget();
    // A few frames put the hole in mid-animation, so the zeros checked below come from MaskAll and
    // not from a guide that never started.
    Step(Frame, 3);
    ASSERT_GT(guide->Diameter(), 0);
    int masked = 0;
    guide->MaskAll([&] { ++masked; });
    EXPECT_FALSE(guide->ShouldAnimate());
    Step(Frame, 60);
    EXPECT_EQ(guide->CurrentSize(), 0);
    EXPECT_EQ(guide->Diameter(), 0);
    EXPECT_EQ(guide->Mask()->Radius(), GuideMask::MaskAllRadius);

    Click(CentreOf(other));
    EXPECT_EQ(masked, 1);
    // The callback given to MaskAll replaces the one from FocusOnTarget; the earlier one must not
    // fire as well.
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(otherClicks, 0);
}

TEST_F(GuideTest, ClearedMaskStaysClearAndCountsNothing)
{
    guide->SetNextTarget(target, true, [this] { ++counted; });
    guide->CancelFocus();
    guide->ClearMask();
    EXPECT_EQ(guide->GetClickType(), Guide::ClickNone);
    // CancelFocus has started the hole re-opening before ClearMask. These frames would show it if
    // that animation still wrote its radius to the mask.
    Step(Frame, 30);
    EXPECT_EQ(guide->Mask()->Radius(), GuideMask::MaskNothingRadius) << "the re-opening hole does not bring it back";
    EXPECT_TRUE(guide->Mask()->IsClear());
    Click(CentreOf(other));
    // A clear mask still blocks input: the active layer lets nothing reach the form even though
    // nothing is drawn.
    ExpectNothingReceived("cleared");
}

TEST_F(GuideTest, NextTargetStartsFromTheLargerOfTheCurrentAndTheCoveringRadius)
{
    // The second target's farthest screen corner is 1726.6 away.
    const float covering = float(std::hypot(540.0, 1920.0 - 280.0));
    struct Case
    {
        const char* what;
        bool reopen;
        float expected;
    };
    // Settled, the hole is about 408, so the covering 1726.6 wins. Re-opened, it is 1.5 * 1669.731
    // = 2504.6, already larger than the covering radius, and it is kept.
    for (const Case c :
         {Case{"settled on the first", false, covering}, Case{"re-opened past the screen", true, 1.5f * 1669.731f}}) {
        FocusOnTarget();
        if (c.reopen)
            guide->CancelFocus();
        Step(Frame, 600);
        guide->SetNextTarget(other, false, {});
        EXPECT_NEAR(guide->CurrentSize(), c.expected, 0.05f) << c.what;
        EXPECT_EQ(guide->MaxDm(), guide->CurrentSize()) << c.what;
        EXPECT_EQ(guide->Mask()->Radius(), guide->CurrentSize()) << c.what;
        Step(Frame);
        EXPECT_LT(guide->CurrentSize(), c.expected) << c.what << ": and closes in";
        // MaskAll brings the current size back to 0 for the next pass. Otherwise the hole would
        // begin near 1719 instead of 1669.731, and the expected 1.5 times that start would not
        // match.
        guide->MaskAll({});
    }
}

TEST_F(GuideTest, InactiveLayerLetsEverythingThroughAndDropsAHeldPress)
{
    QSignalSpy changes(layer, &GuideLayer::activeChanged);
    FocusOnTarget();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, CentreOf(target));
    // Deactivating while the button is held must let go of it, and the release that follows must
    // not count as a click.
    layer->SetActive(false);
    EXPECT_FALSE(target->IsPressed());
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, CentreOf(target));
    EXPECT_EQ(counted, 0);

    Click(CentreOf(other));
    EXPECT_EQ(otherClicks, 1);
    // Active again, the layer blocks the same button, so otherClicks stays at 1.
    layer->SetActive(true);
    Click(CentreOf(other));
    EXPECT_EQ(otherClicks, 1);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[0][0].toBool());
    EXPECT_TRUE(changes[1][0].toBool());
}

TEST_F(GuideTest, MessagePanelGoesToTheHalfAwayFromTheHole)
{
    auto* panel = new QQuickItem(layer);
    panel->setSize(QSizeF(900, 400));
    struct Case
    {
        QQuickItem* focus;
        GuideLayer::PanelPlacement placement;
        QRectF expected;
    };
    // The panel is centred across: (1080 - 900) / 2 = 90. Opposite the target it keeps 100 from
    // the middle line at 960: it starts at 1060 below the line, or ends at 860 above it, so y =
    // 860 - 400 = 460. Centred, y = (1920 - 400) / 2 = 760.
    for (const Case c : {Case{other, GuideLayer::PanelPlacement::OppositeTarget, {90, 1060, 900, 400}},
                         Case{target, GuideLayer::PanelPlacement::OppositeTarget, {90, 460, 900, 400}},
                         Case{target, GuideLayer::PanelPlacement::Centre, {90, 760, 900, 400}}}) {
        guide->SetNextTarget(c.focus, true, {});
        layer->PlaceMessagePanel(panel, c.placement);
        const QRectF placed(panel->position(), panel->size());
        EXPECT_EQ(placed, c.expected) << c.focus->objectName().toStdString();
        // The form and the layer both fill the same root, so positions inside either can be
        // compared without mapping.
        EXPECT_FALSE(placed.intersects(QRectF(c.focus->position(), c.focus->size())));
    }
}

// The mask as it reaches the screen: the design shown at 40 %, as on a desktop.
class GuideMaskTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window.resize(432, 768);
        window.setColor(Paper);
        stage = new QQuickItem(window.contentItem());
        stage->setSize(QSizeF(1080, 1920));
        // Items scale about their centre by default, which would put the stage's corner at (324,
        // 576). From the top left, a design point is simply multiplied by 0.4, and the stage fills
        // the 432 by 768 window.
        stage->setTransformOrigin(QQuickItem::TopLeft);
        stage->setScale(0.4);
        mask = new GuideMask(stage);
        mask->setSize(QSizeF(1080, 1920));
        window.show();
        // The window must be exposed before its contents are grabbed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Ink over paper at `alpha` of the mask's own opacity.
    QColor Washed(double alpha) const
    {
        // Ordinary blending of the ink over the paper: `alpha` multiplies the ink's own alpha, so
        // 1 gives the mask at full strength and 0 gives plain paper.
        const QColor ink = mask->Color();
        const double a = ink.alphaF() * alpha;
        return QColor::fromRgbF(float(Paper.redF() * (1 - a) + ink.redF() * a),
                                float(Paper.greenF() * (1 - a) + ink.greenF() * a),
                                float(Paper.blueF() * (1 - a) + ink.blueF() * a));
    }

    static void ExpectColour(const QImage& shot, QPoint at, const QColor& expected, const char* what)
    {
        const QColor got = shot.pixelColor(at);
        // The tolerance is on the sum of the three channel differences, which leaves room for
        // rounding in blending and scaling.
        EXPECT_LE(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green()) +
                      std::abs(got.blue() - expected.blue()),
                  6)
            << what << " at " << at.x() << "," << at.y() << ": " << got.name().toStdString() << " not "
            << expected.name().toStdString();
    }

    const QColor Paper{0xF7, 0xF3, 0xEA};
    QQuickWindow window;
    QQuickItem* stage = nullptr;
    GuideMask* mask = nullptr;
};

TEST_F(GuideMaskTest, DarkensAllButASoftEdgedHolePaintedAtScreenResolution)
{
    mask->SetCenter(QPointF(540, 1400));
    mask->SetRadius(200);
    mask->SetFeather(40);
    const QImage shot = window.grabWindow();
    ASSERT_EQ(shot.size(), QSize(432, 768));
    EXPECT_EQ(mask->textureSize(), QSize(432, 768)) << "painted at the size it is shown";

    // Design (540, 1400) is (216, 560) on screen; the radius 200 is 80 px, the feather 16 px.
    ExpectColour(shot, QPoint(216, 560), Paper, "centre");
    // The soft edge runs from 80 to 96 px: 78 is still clear, 97 is fully dark, and 88, sampled
    // further down, lies halfway and must differ from both by more than 10.
    ExpectColour(shot, QPoint(216 + 78, 560), Paper, "just inside the radius");
    ExpectColour(shot, QPoint(10, 10), Washed(1), "far corner");
    ExpectColour(shot, QPoint(216, 560 - 97), Washed(1), "past the feather");
    const QColor edge = shot.pixelColor(216 + 88, 560);
    EXPECT_LT(edge.red(), Paper.red() - 10) << "the edge darkens gradually";
    EXPECT_GT(edge.red(), Washed(1).red() + 10) << "the edge darkens gradually";

    struct Case
    {
        qreal radius;
        QColor centre;
        QColor corner;
    };
    // The farthest corner is hypot(540, 1400) = 1500.5 from the centre, so an ordinary radius of
    // 2300 uncovers the whole screen, just as the nothing-masked value does.
    for (const Case c : {Case{GuideMask::MaskAllRadius, Washed(1), Washed(1)},
                         Case{GuideMask::MaskNothingRadius, Paper, Paper}, Case{2300, Paper, Paper}}) {
        mask->SetRadius(c.radius);
        const QImage again = window.grabWindow();
        ExpectColour(again, QPoint(216, 560), c.centre, "centre");
        ExpectColour(again, QPoint(2, 2), c.corner, "corner");
    }

    // A larger window paints a larger texture.
    window.resize(864, 1536);
    stage->setScale(0.8);
    mask->SetRadius(300);
    // 1080 by 1920 at 0.8 is 864 by 1536. The size is read without grabbing another frame, so it
    // must follow the new scale by the time the radius is set.
    EXPECT_EQ(mask->textureSize(), QSize(864, 1536));
}

} // namespace
