/*
 * Tests forms from opening to closing, along with the dialog, button, ellipsis and toast helpers
 * and the parsing of form rows. Forms load asynchronously, so tests wait for them with WaitFor,
 * then move fades and toasts with Step and compare exact intermediate values. FormTest opens small
 * forms written into the scratch folder, while DialogTest uses the packaged dialog. Opacity fades
 * take 0.3 s and a toast lives 1 s, and the step sizes are chosen from those numbers.
 */
#include "ui_fixture.h"

#include "app/ProcedureBase.h"
#include "engine/DrawingLayer.h"
#include "engine/Log.h"
#include "framework/BinaryReader.h"
#include "framework/ProcedureComponent.h"
#include "framework/UIFormLogicRegistry.h"
#include "ui/CommonButton.h"
#include "ui/Dispatch.h"
#include "ui/UIExtension.h"

#include <QQmlComponent>
#include <QTest>
#include <stdexcept>

namespace {

// Each text covers one case: marked with Loc.key, bound to a property, plain text that looks like
// a key, empty, inside a hidden parent, and created later by the Repeater. The nested layer's
// order is one above the root's, so a depth shift must keep that gap.
const QByteArray TestFormQml = R"(
import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
DrawingLayer {
    id: root
    sortingOrder: 5
    property string playerName: "Form.Test.Title"
    property int rows: 0
    Text { objectName: "Title"; Loc.key: "Form.Test.Title" }
    Text { objectName: "Bound"; text: root.playerName }
    Text { objectName: "Plain"; text: "Form.Test.Title" }
    Text { objectName: "Empty"; text: "" }
    Item { visible: false; Text { objectName: "Hidden"; Loc.key: "Form.Test.Title" } }
    Column { objectName: "Rows"; Repeater { model: root.rows; Text { objectName: "Row"; Loc.key: "Form.Test.Title" } } }
    DrawingLayer { objectName: "Nested"; sortingOrder: 6 }
}
)";

// Republishes OnDepthChanged as public so that a test can call it directly with chosen depths.
class TestForm : public UGuiForm
{
  public:
    using UGuiForm::OnDepthChanged;
};

// Gives null both for a null form and for one with another logic class, so callers assert on the
// result.
TestForm* AsTestForm(fw::UIFormLogic* logic)
{
    return dynamic_cast<TestForm*>(logic);
}

class FormTest : public UiFixture
{
  protected:
    // All three names share one QML text and one logic class. Only TestForm gets its row here; the
    // other two get theirs, with differing flags, in the test that needs them.
    void SetUp() override
    {
        UiFixture::SetUp();
        for (const char* name : {"TestForm", "SingleForm", "MultiForm"}) {
            fw::UIFormLogicRegistry::Register(name, [] { return std::make_unique<TestForm>(); });
            WriteForm(name, TestFormQml);
        }
        AddRow(50, "TestForm", false);
    }

    // OpenUIForm returns a serial number at once while the form is still loading, so this waits
    // until the manager holds a form with that number.
    TestForm* OpenTestForm()
    {
        const auto serial = UIExtension::OpenUIForm(&ui, 50);
        EXPECT_TRUE(serial.has_value());
        EXPECT_TRUE(WaitFor([&] { return ui.HasUIForm(*serial); }));
        return AsTestForm(ui.GetUIForm(*serial));
    }
};

// No events are processed between the two opens, so the second reaches the manager while the first
// is still loading. A single-instance row refuses it; a multi-instance row accepts it and ends up
// with two forms.
TEST_F(FormTest, SecondOpenWhileLoadingDependsOnTheRowsMultiInstanceFlag)
{
    struct Case
    {
        int id;
        const char* asset;
        bool multi;
        int expectedForms;
    };
    for (const Case& c : {Case{27, "SingleForm", false, 1}, Case{28, "MultiForm", true, 2}}) {
        AddRow(c.id, c.asset, c.multi);
        const auto first = UIExtension::OpenUIForm(&ui, c.id);
        const auto second = UIExtension::OpenUIForm(&ui, c.id);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(second.has_value(), c.multi) << c.asset;
        const QString asset = QString("Assets/GameMain/UI/UIForms/%1.qml").arg(c.asset);
        // The flag for this asset clears only when no load of it is pending, so the count below
        // includes both requests of the multi-instance case.
        ASSERT_TRUE(WaitFor([&] { return !ui.IsLoadingUIForm(asset); }));
        EXPECT_EQ(ui.GetUIForms(asset).size(), c.expectedForms) << c.asset;
        // Once open, a single-instance form still refuses a second one.
        EXPECT_EQ(UIExtension::OpenUIForm(&ui, c.id).has_value(), c.multi) << c.asset;
    }
}

TEST_F(FormTest, UnknownIdWarnsAndOpensNothing)
{
    // Emptying the history first keeps a warning from an earlier test from satisfying the check.
    Log::ClearHistory();
    EXPECT_FALSE(UIExtension::OpenUIForm(&ui, 99).has_value());
    EXPECT_TRUE(Log::LastLines(5).join('\n').contains("Can not load UI form '99' from data table."));
}

TEST_F(FormTest, OnlyTextsMarkedAsKeysAreLocalizedAndEveryTextGetsTheMainFont)
{
    TestForm* form = OpenTestForm();
    ASSERT_NE(form, nullptr);
    QQuickItem* item = form->Item();
    // Looks the node up anew and reads its current text, so later calls see changes made in
    // between.
    const auto text = [&](const char* path) { return engine::NodePath::Find(item, path)->property("text").toString(); };
    EXPECT_EQ(item->objectName(), "TestForm(Clone)");
    EXPECT_EQ(item->parentItem(), Node("Framework/Builtin/UI/UI Form Instances/UI Group - Default"));
    EXPECT_EQ(text("Title"), "标题");
    // Localization also reaches texts under a hidden parent, which would otherwise show a raw key
    // once revealed.
    EXPECT_EQ(text("Hidden"), "标题");
    EXPECT_EQ(text("Empty"), "");
    // Texts bound to data or authored without the mark are shown as they are, never as "<NoKey>".
    EXPECT_EQ(text("Bound"), "Form.Test.Title");
    EXPECT_EQ(text("Plain"), "Form.Test.Title");
    item->setProperty("playerName", "墨客");
    // The binding still follows its property, so setting the form up did not overwrite it with a
    // fixed string.
    EXPECT_EQ(text("Bound"), "墨客");
    // Delegates made after the form was set up are localized when they are made.
    item->setProperty("rows", 2);
    EXPECT_EQ(text("Rows/Row"), "标题");
    // The fixture sets the main font from the packaged assets, so a missing font file fails here
    // rather than in the comparison below.
    ASSERT_TRUE(UGuiForm::MainFont().has_value());
    EXPECT_EQ(engine::NodePath::Find(item, "Hidden")->property("font").value<QFont>().family(),
              UGuiForm::MainFont()->family());
    // Stretched over the group.
    EXPECT_EQ(item->size(), QSizeF(1080, 1920));
}

TEST_F(FormTest, InvalidMainFontIsRefusedAndTheOldOneKept)
{
    // The earlier font may be unset, so the test first compares whether there is one and only then
    // its family.
    const auto before = UGuiForm::MainFont();
    Log::ClearHistory();
    UGuiForm::SetMainFont(QString("No Such Family 42"));
    EXPECT_TRUE(Log::LastLines(3).join('\n').contains("Main font is invalid."));
    EXPECT_EQ(UGuiForm::MainFont().has_value(), before.has_value());
    if (before) {
        EXPECT_EQ(UGuiForm::MainFont()->family(), before->family());
    }
}

TEST_F(FormTest, DepthShiftsEveryNestedLayerTogether)
{
    TestForm* form = OpenTestForm();
    ASSERT_NE(form, nullptr);
    auto* nested = engine::NodePath::FindComponent<engine::DrawingLayer>(form->Item(), "Nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(form->OriginalDepth(), 5);
    // Group Default (depth 0), first form in it.
    EXPECT_EQ(form->Depth(), 105);
    // The root's 105 is group depth 0 plus 100 for the first place in the group plus its own order
    // 5; the nested layer starts from 6 and gets the same shift of 100.
    EXPECT_EQ(nested->SortingOrder(), 106);

    // 2 × 10000 for the group, 3 × 100 for the place in it and the original 5 make 20305. The
    // earlier shift of 100 is replaced, not added to.
    form->OnDepthChanged(2, 3);
    EXPECT_EQ(form->Depth(), 20305);
    EXPECT_EQ(nested->SortingOrder(), 20306);
}

TEST_F(FormTest, CloseFadesOutUnlessIgnoringTheFade)
{
    TestForm* form = OpenTestForm();
    // 0.4 s of frames completes the 0.3 s fade-in, so the fade-out below starts from full opacity.
    Step(0.1f, 4);
    EXPECT_FLOAT_EQ(form->CanvasGroup().Alpha(), 1.0f);

    const int serial = form->SerialId();
    form->Close();
    Step(0.1f, 2);
    EXPECT_TRUE(ui.HasUIForm(serial)) << "still open during the fade-out";
    // 0.2 s of the 0.3 s fade-out have passed, which leaves one third; the next 0.1 s ends the
    // fade, and only then does the manager drop the form.
    EXPECT_NEAR(form->CanvasGroup().Alpha(), 1.0f / 3, 0.01f);
    Step(0.1f);
    EXPECT_FALSE(ui.HasUIForm(serial));

    // The row allows a single instance, so opening it again works only because the first form is
    // really gone.
    form = OpenTestForm();
    const int again = form->SerialId();
    // Ignoring the fade closes the form within the call, with no frame in between.
    form->Close(true);
    EXPECT_FALSE(ui.HasUIForm(again));
}

TEST_F(FormTest, CloseDuringFadeInFadesOutFromTheCurrentOpacity)
{
    TestForm* form = OpenTestForm();
    // Waiting for the form processes events but does not step the frame clock, so the fade-in is
    // still at its start.
    EXPECT_FLOAT_EQ(form->CanvasGroup().Alpha(), 0.0f);
    Step(0.15f);
    EXPECT_NEAR(form->CanvasGroup().Alpha(), 0.5f, 0.01f);

    form->Close();
    Step(0.075f);
    // The fade-out runs from 0.5 to 0 over the full 0.3 s. After 0.075 s, a quarter of that, 0.5 ×
    // 0.75 = 0.375 is left; a fade-in still running would push the value up.
    EXPECT_NEAR(form->CanvasGroup().Alpha(), 0.375f, 0.01f) << "no further fade-in";
    // Three more steps of 0.075 s complete the 0.3 s.
    Step(0.075f, 3);
    EXPECT_FALSE(ui.HasUIForm(form->SerialId()));
}

TEST_F(FormTest, FadeToAlphaHandlesZeroDurationAndClampsTime)
{
    QQuickItem item;
    engine::OpacityGroup group(&item);
    engine::RoutineRunner runner;
    group.SetAlpha(0.2f);
    // Start runs the routine up to its first wait, so a duration of 0 reaches the target without
    // any frame and without dividing by zero.
    runner.Start(UIExtension::FadeToAlpha(group, 0.9f, 0));
    EXPECT_FLOAT_EQ(group.Alpha(), 0.9f);

    const int id = runner.Start(UIExtension::FadeToAlpha(group, 0.0f, 0.3f));
    EXPECT_FLOAT_EQ(group.Alpha(), 0.9f) << "first step applies elapsed 0";
    // One long frame of 1 s passes the 0.3 s end. The progress is held at 1, where an unlimited
    // 3.3 would carry the opacity below 0.
    Step(1.0f);
    EXPECT_FLOAT_EQ(group.Alpha(), 0.0f);
    EXPECT_FALSE(runner.IsRunning(id));
}

class DialogTest : public UiFixture
{
  protected:
    // The wait ends when the form is open or when its loading has stopped, so a failed load
    // returns null promptly instead of using up the whole timeout.
    DialogForm* OpenDialog(DialogParams params)
    {
        UIExtension::OpenDialog(&ui, std::move(params));
        const QString asset = "Assets/GameMain/UI/UIForms/DialogForm.qml";
        EXPECT_TRUE(WaitFor([&] { return ui.HasUIForm(asset) || !ui.IsLoadingUIForm(asset); }));
        return dynamic_cast<DialogForm*>(ui.GetUIForm(asset));
    }
    // A missing node gives a marker with its path, so a failed comparison says which node was
    // absent.
    QString Text(DialogForm* dialog, const QString& path)
    {
        QQuickItem* item = engine::NodePath::Find(dialog->Item(), path);
        return item ? item->property("text").toString() : QString("<missing %1>").arg(path);
    }
};

// Only CancelText is given. The other labels come from the fixture's dictionary, and all three
// layouts are filled in although only Mode2 is visible.
TEST_F(DialogTest, ModeTwoShowsItsLayoutWithDefaultLabelsAndPausesTheGame)
{
    DialogParams params;
    params.Mode = 2;
    params.Title = "提示";
    params.Message = "确定要离开吗？";
    params.PauseGame = true;
    params.CancelText = "再想想";
    DialogForm* dialog = OpenDialog(params);
    ASSERT_NE(dialog, nullptr);
    QQuickItem* item = dialog->Item();
    EXPECT_FALSE(engine::NodePath::Find(item, "Card/Mode1")->isVisible());
    EXPECT_TRUE(engine::NodePath::Find(item, "Card/Mode2")->isVisible());
    EXPECT_FALSE(engine::NodePath::Find(item, "Card/Mode3")->isVisible());
    EXPECT_EQ(Text(dialog, "Card/Title"), "提示");
    EXPECT_EQ(Text(dialog, "Card/Message"), "确定要离开吗？");
    for (const char* mode : {"Mode1", "Mode2", "Mode3"})
        EXPECT_EQ(Text(dialog, QString("Card/%1/ConfirmButton/Label").arg(mode)), "确定") << mode;
    EXPECT_EQ(Text(dialog, "Card/Mode2/CancelButton/Label"), "再想想");
    EXPECT_EQ(Text(dialog, "Card/Mode3/OtherButton/Label"), "其他");
    // PauseGame takes effect as the dialog opens; the next test covers resuming on close.
    EXPECT_TRUE(base.IsGamePaused());
}

// Covers one whole confirm: the action runs during the click, while the form leaves and the game
// resumes only when the fade-out is complete.
TEST_F(DialogTest, ConfirmClosesThenRunsItsActionOnceAndResumesTheGame)
{
    int runs = 0;
    std::any seen;
    DialogParams params;
    params.Mode = 2;
    params.PauseGame = true;
    // std::any_cast needs the exact stored type. A bare literal would be stored as a const char*,
    // and the cast to QString below would throw.
    params.UserData = QString("payload");
    params.OnClickConfirm = [&](std::any data) {
        ++runs;
        seen = data;
    };
    DialogForm* dialog = OpenDialog(params);
    ASSERT_NE(dialog, nullptr);
    const int serial = dialog->SerialId();
    // The game is paused, so only real time drives the fade; it must still complete.
    Step(0.1f, 4);
    EXPECT_FLOAT_EQ(dialog->CanvasGroup().Alpha(), 1.0f);

    QQuickItem* confirm =
        Node("Framework/Builtin/UI/UI Form Instances/UI Group - Dialog/DialogForm(Clone)/Card/Mode2/ConfirmButton");
    ASSERT_NE(confirm, nullptr);
    // QTest clicks in window coordinates, so the button's centre is mapped from its own space to
    // the scene.
    const QPoint centre = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
    // No frame passes between the clicks, so the second falls on a dialog that is closing but
    // still on screen; it must not run the action again.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(std::any_cast<QString>(seen), "payload");
    // 0.4 s covers the 0.3 s fade-out, after which the manager lets go of the form and the pause
    // is lifted.
    Step(0.1f, 4);
    EXPECT_FALSE(ui.HasUIForm(serial));
    EXPECT_FALSE(base.IsGamePaused());
    // Closing also clears the title; the dialog object is still readable here although the manager
    // no longer counts it as open.
    EXPECT_EQ(Text(dialog, "Card/Title"), "");
}

// Opening the dialog by its id skips OpenDialog and so passes no DialogParams. The form still
// opens, but it logs a warning and leaves the game unpaused.
TEST_F(DialogTest, MissingParamsWarnsAndSetsNothingUp)
{
    Log::ClearHistory();
    UIExtension::OpenUIForm(&ui, UIFormId::DialogForm);
    ASSERT_TRUE(WaitFor([&] { return ui.HasUIForm(QString("Assets/GameMain/UI/UIForms/DialogForm.qml")); }));
    EXPECT_TRUE(Log::LastLines(10).join('\n').contains("DialogParams is invalid."));
    EXPECT_FALSE(base.IsGamePaused());
}

// While this procedure is current, OpenDialog calls the confirm action itself instead of opening
// the form.
class NativeDialogProcedure : public ProcedureBase
{
  public:
    bool UseNativeDialog() const override { return true; }
};

TEST_F(DialogTest, NativeDialogProcedureRunsConfirmAtOnceAndShowsNothing)
{
    fw::ProcedureComponent procedures;
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<NativeDialogProcedure>());
    ASSERT_TRUE(procedures.Initialize(std::move(list), typeid(NativeDialogProcedure)));
    // The procedure has to be started before it counts as the current one, which is where
    // OpenDialog looks for UseNativeDialog.
    ASSERT_TRUE(procedures.StartProcedure());
    // The fixture does not set this global, so the test does, and clears it at the end because the
    // component is a local variable.
    GameEntry::Procedure = &procedures;

    std::any seen;
    DialogParams params;
    params.Mode = 2;
    params.UserData = 7;
    params.OnClickConfirm = [&](std::any data) { seen = data; };
    params.OnClickCancel = [](std::any) { FAIL() << "only confirm runs"; };
    UIExtension::OpenDialog(&ui, params);
    // No events are processed before this check: confirm runs inside OpenDialog, on the caller's
    // stack, with the user data passed through unchanged.
    EXPECT_EQ(std::any_cast<int>(seen), 7);
    EXPECT_FALSE(ui.IsLoadingUIForm(QString("Assets/GameMain/UI/UIForms/DialogForm.qml")));
    GameEntry::Procedure = nullptr;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class EllipsisTest : public UiFixture
{
};

TEST_F(EllipsisTest, CutsAtTheVisibleCountMeasuredWithTheElementsOwnFont)
{
    QQmlComponent component(&qml);
    // At 40 px a full-width character takes about 40 px, so a 300 px line holds around seven. The
    // exact number depends on the font, so the test measures it instead of assuming it.
    component.setData(R"(
import QtQuick
Item {
    Text { objectName: "Line"; width: 300; height: 60; font.pixelSize: 40 }
    Text { objectName: "Lines"; width: 300; height: 400; font.pixelSize: 40; wrapMode: Text.WrapAnywhere; maximumLineCount: 2 }
    Text { objectName: "Tiny"; width: 5; height: 60; font.pixelSize: 40 }
}
)",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* rootItem = qobject_cast<QQuickItem*>(root.get());
    const QString long_ = "文字的组合无穷无尽而哪个文字的组合才是最有价值的呢";

    for (const char* name : {"Line", "Lines"}) {
        QQuickItem* text = engine::NodePath::Find(rootItem, name);
        const int count = UIExtension::VisibleCharacterCount(text, long_);
        // The bounds keep the cases below meaningful: count - 1 must leave some text, and count +
        // 1 must still lie within the sample.
        ASSERT_GT(count, 1) << name;
        ASSERT_LT(count, long_.size()) << name;

        UIExtension::SetTextWithEllipsis(text, long_.left(count));
        EXPECT_EQ(text->property("text").toString(), long_.left(count)) << name << ": exactly the visible count";
        // One character too many cuts the text to count - 1 and adds the ellipsis, which takes the
        // freed place. With a count of 7, eight characters become six plus the ellipsis.
        UIExtension::SetTextWithEllipsis(text, long_.left(count + 1));
        EXPECT_EQ(text->property("text").toString(), long_.left(count - 1) + QChar(0x2026)) << name;
    }
    // Two lines hold about twice what one does.
    const int one = UIExtension::VisibleCharacterCount(engine::NodePath::Find(rootItem, "Line"), long_);
    const int two = UIExtension::VisibleCharacterCount(engine::NodePath::Find(rootItem, "Lines"), long_);
    // One either way is allowed, because each line is filled with whole characters and the
    // leftover widths differ.
    EXPECT_NEAR(two, 2 * one, 1);

    // Not even one character fits into 5 px, so only the ellipsis remains. QString::left with a
    // negative length returns the whole string, so a plain count - 1 would not cut here.
    QQuickItem* tiny = engine::NodePath::Find(rootItem, "Tiny");
    UIExtension::SetTextWithEllipsis(tiny, "字");
    EXPECT_EQ(tiny->property("text").toString(), QString(QChar(0x2026)));
}

// The button covers 100 to 500 across and 100 to 300 down, so (300, 200) is its centre and (800,
// 800) is well outside.
class ButtonTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The window's content item owns the button, so it is deleted together with the window.
        button = new CommonButton(window.contentItem());
        button->setPosition(QPointF(100, 100));
        button->setSize(QSizeF(400, 200));
        button->AddOnClickListener([this] { ++clicks; });
    }
    CommonButton* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, PressDimsReleaseClicksAndFadesBack)
{
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_FLOAT_EQ(float(button->opacity()), CommonButton::OnClickAlpha);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(clicks, 1);
    Step(0.15f);
    // Half of the 0.3 s fade has passed, so the opacity is midway between the pressed 0.6 and 1.
    EXPECT_NEAR(button->opacity(), 0.8, 0.01);
    Step(0.15f);
    EXPECT_FLOAT_EQ(float(button->opacity()), 1.0f);

    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(clicks, 1) << "only the primary button clicks";
}

// Leaving the button marks the press as a drag, and coming back does not undo that, so the release
// does not click. The mark lasts for that press only.
TEST_F(ButtonTest, SlidingOffAndBackDuringAPressDoesNotClick)
{
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(&window, QPoint(800, 800));
    EXPECT_TRUE(button->IsDrag());
    QTest::mouseMove(&window, QPoint(300, 200));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(clicks, 0);

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(clicks, 1) << "the next press starts clean";
}

TEST_F(ButtonTest, DisablingRestoresFullOpacityAtOnce)
{
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    // Disabling in the middle of a press must not leave the button dimmed: the opacity jumps back
    // without waiting for a frame of the fade.
    button->setEnabled(false);
    EXPECT_FLOAT_EQ(float(button->opacity()), 1.0f);
    // Ends the press so that no held button carries over into later tests.
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
}

// Listeners run in the order they were added: the fixture's counter, the one that throws, then
// `after`. Each must be guarded separately for the third to run.
TEST_F(ButtonTest, ThrowingListenerIsLoggedAndLaterListenersStillRun)
{
    button->AddOnClickListener([] { throw std::runtime_error("Account.getInfo failed: UNAVAILABLE"); });
    int after = 0;
    button->AddOnClickListener([&] { ++after; });
    Log::ClearHistory();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(after, 1);
    const QString log = Log::LastLines(5).join('\n');
    EXPECT_TRUE(log.contains("[ERROR]") && log.contains("Account.getInfo failed: UNAVAILABLE")) << log.toStdString();
    // An int is not derived from std::exception, so this covers the branch for other thrown types;
    // false tells the caller that the action failed.
    EXPECT_FALSE(Dispatch::Run("test", [] { throw 42; }));
}

class ToastTest : public UiFixture
{
  protected:
    // Reads the line's own `rise` property, the distance travelled in pixels, which does not
    // depend on where the layer places the line.
    static float Rise(QQuickItem* line) { return line->property("rise").toFloat(); }
};

// A toast rises 100 px over its second of life and stays opaque for the first half, then fades
// out. The two start 0.2 s apart, so each must keep its own time.
TEST_F(ToastTest, OverlappingToastsEachLiveOneSecond)
{
    toasts.Show("第一条");
    Step(0.2f);
    toasts.Show("第二条");
    ASSERT_EQ(toasts.Lines().size(), 2u);
    QQuickItem* first = toasts.Lines()[0];
    QQuickItem* second = toasts.Lines()[1];
    EXPECT_EQ(first->parentItem(), toastLayer);
    EXPECT_EQ(engine::NodePath::Find(second, "Text")->property("text").toString(), "第二条");

    Step(0.3f); // first at 0.5 s, second at 0.3 s
    EXPECT_NEAR(Rise(first), 50, 0.5);
    EXPECT_NEAR(first->opacity(), 1, 0.01);
    EXPECT_NEAR(Rise(second), 30, 0.5);
    // Rising means toward the top of the screen, and both share the same track.
    EXPECT_LT(first->y(), second->y());
    // The texts differ in width, so the left edges may differ too; adding half the difference in
    // width compares their centres.
    EXPECT_EQ(first->x(), second->x() + (second->width() - first->width()) / 2);

    Step(0.25f); // 0.75 s and 0.55 s
    EXPECT_NEAR(Rise(first), 75, 0.5);
    // At 0.75 s, half of the fading half second is over, so the opacity is 0.5.
    EXPECT_NEAR(first->opacity(), 0.5, 0.01);
    Step(0.25f); // 1.0 s: the first is gone
    // 0.2 + 0.3 + 0.25 + 0.25 s make the first toast's full second, while the second has reached
    // 0.8 s and needs the 0.2 s that follow.
    ASSERT_EQ(toasts.Lines().size(), 1u);
    EXPECT_EQ(toasts.Lines()[0], second);
    Step(0.2f);
    EXPECT_TRUE(toasts.Lines().empty());
}

// An error code is looked up as "Common.Error." plus its number. Code 0 is in the dictionary; 104
// is not and shows the missing-key marker, so an unknown error is still seen. Empty content also
// makes a line, with empty text.
TEST_F(ToastTest, ErrorsAndEmptyContentStillMakeALine)
{
    toasts.ShowError(0);
    toasts.ShowError(104);
    toasts.Show("");
    ASSERT_EQ(toasts.Lines().size(), 3u);
    EXPECT_EQ(engine::NodePath::Find(toasts.Lines()[0], "Text")->property("text").toString(), "成功");
    EXPECT_EQ(engine::NodePath::Find(toasts.Lines()[1], "Text")->property("text").toString(),
              "<NoKey>Common.Error.104");
    EXPECT_EQ(engine::NodePath::Find(toasts.Lines()[2], "Text")->property("text").toString(), "");
    // Two steps of 0.5 s reach the end of the one-second life for all three at once.
    Step(0.5f, 2);
    EXPECT_TRUE(toasts.Lines().empty());
}

TEST(DRUIFormTest, ParsesTextAndBinaryRows)
{
    DRUIForm row;
    // Quotes around a value are dropped, the column after the id is skipped, and the flags are
    // accepted in any letter case.
    ASSERT_TRUE(row.ParseDataRow(QString("\t\"27\"\tcomment\t\"UserInfoForm\"\tDefault\tFALSE\tTrue")));
    EXPECT_EQ(row.Id(), 27);
    EXPECT_EQ(row.AssetName(), "UserInfoForm");
    EXPECT_EQ(row.UIGroupName(), "Default");
    EXPECT_FALSE(row.AllowMultiInstance());
    EXPECT_TRUE(row.PauseCoveredUIForm());

    QByteArray bytes;
    // The id is stored seven bits at a time, lowest first, with the high bit meaning that more
    // follows: 0xAC gives 44, and 0x02 gives 2 × 128 = 256, together 300.
    bytes.append(char(0xAC)).append(char(0x02)); // 300
    // A string is preceded by its length in bytes; the two flags at the end take one byte each.
    bytes.append(char(4)).append("Main");
    bytes.append(char(6)).append("Dialog");
    bytes.append(char(1)).append(char(0));
    fw::BinaryReader reader(bytes);
    // Parsing into the same row again must replace all values from the text row, including both
    // flags, which are reversed here.
    ASSERT_TRUE(row.ParseDataRow(reader));
    EXPECT_EQ(row.Id(), 300);
    EXPECT_EQ(row.AssetName(), "Main");
    EXPECT_EQ(row.UIGroupName(), "Dialog");
    EXPECT_TRUE(row.AllowMultiInstance());
    EXPECT_FALSE(row.PauseCoveredUIForm());

    // The rows fail on an id that is not a number, on a flag that is neither true nor false, and
    // on missing columns.
    for (const char* bad : {"\tx\t\tA\tDefault\ttrue\tfalse", "\t1\t\tA\tDefault\tyes\tfalse", "\t1\t\tA"}) {
        DRUIForm kept;
        // The row is filled with good values first, so a parser that stored fields before checking
        // the whole line would be noticed.
        kept.ParseDataRow(QString("\t5\t\tKeep\tDefault\ttrue\ttrue"));
        EXPECT_FALSE(kept.ParseDataRow(QString(bad))) << bad;
        EXPECT_EQ(kept.AssetName(), "Keep") << "a bad row changes nothing";
    }
    // Five bytes hold the id, the length 4 and just "Ma", so the string promises more than is left
    // and reading must fail.
    fw::BinaryReader truncated(bytes.left(5));
    EXPECT_FALSE(row.ParseDataRow(truncated));
}

} // namespace
