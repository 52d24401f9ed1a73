#include "ui_fixture.h"

#include "engine/Log.h"
#include "framework/EventComponent.h"
#include "framework/UIFormLogicRegistry.h"
#include "ui/CommonButton.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Form.h"
#include "ui/Prefab.h"
#include "ui/Property.h"
#include "ui/TabComponent.h"
#include "ui/UIExtension.h"

#include <QCoro/QCoroTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

const QByteArray PatternFormQml = R"(
import QtQuick
import QtQuick.Controls.Basic
import Zishi.Engine 1.0
import Zishi.Ui 1.0
DrawingLayer {
    property int trend: 0
    readonly property int fixed: 1
    Text { objectName: "Title"; text: "" }
    CommonButton { objectName: "Go"; x: 0; y: 0; width: 200; height: 200 }
    CommonButton { objectName: "Submit"; x: 300; y: 0; width: 200; height: 200 }
    Text { objectName: "NotAButton"; text: "x" }
    Column { objectName: "List"; y: 400; width: 600 }
    ComboBox { objectName: "Choice"; y: 900; width: 400 }
}
)";

// Main has a key and no text, so a copy shows the expected title only if localization has run on
// it.
const QByteArray RowQml = R"(
import QtQuick
import Zishi.Ui 1.0
Item {
    width: 600; height: 100
    Text { objectName: "Main"; Loc.key: "Form.Test.Title" }
}
)";

// Something other screens tell the pattern form.
class PingEventArgs : public fw::GameEventArgs
{
  public:
    static constexpr int EventId = 9001;
    explicit PingEventArgs(int value) : value(value) {}
    int Id() const override { return EventId; }
    int value = 0;
};

class Row : public UGuiComponent
{
  public:
    ui::Label txtMain{this, "Main"};
};

// A form as screens write them: typed input, declared elements, sync and async handlers.
class PatternForm : public ui::Form<PatternForm, int>
{
  public:
    // The tests write this number as a literal 60 in AddRow and OpenUIForm, so a change here must
    // be made there too.
    static constexpr UIFormId Id = UIFormId(60);

    int opened = -1;
    int syncTaps = 0;
    int submits = 0;
    int lateReplies = 0;
    bool failAfterWait = false;
    bool holdSubmit = false;
    bool failPing = false;
    QList<int> pings;
    QList<int> latePings;

    void OnPing(const PingEventArgs& ping)
    {
        if (failPing)
            throw std::runtime_error("the ping was refused");
        pings.append(ping.value);
    }
    QCoro::Task<> OnPingLater(PingEventArgs ping)
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await qCoro(timer).waitForTimeout();
        latePings.append(ping.value);
    }

    void OnGo() { ++syncTaps; }
    // Scoped ties the wait to the current opening: if the form closes within the 20 ms, nothing
    // after the co_await may run. failAfterWait is read only after the suspension, so the
    // exception leaves a resumed coroutine and not the click itself.
    QCoro::Task<> OnGoLater()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await Scoped(qCoro(timer).waitForTimeout());
        if (failAfterWait)
            throw std::runtime_error("the reply was refused");
        ++lateReplies;
    }
    // Counts before it suspends, so a tap that got through shows in submits as soon as Tap
    // returns. With holdSubmit the work lasts 50 ms, long enough for a second tap to arrive while
    // it is still running.
    QCoro::Task<> OnSubmit()
    {
        ++submits;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(holdSubmit ? 50 : 0);
        co_await qCoro(timer).waitForTimeout();
    }

    ui::Label txtTitle{this, "Title"};
    ui::Button btnGo{this, "Go", ZISHI_HANDLER(PatternForm, OnGoLater)};
    ui::Button btnSubmit{this, "Submit", ZISHI_SUBMIT(PatternForm, OnSubmit)};
    ui::Button btnWrongType{this, "NotAButton"};
    ui::Label txtMissing{this, "No/Such/Node"};
    ui::Node list{this, "List"};
    ui::Dropdown dropdown{this, "Choice"};
    ui::Prefab<Row> rowPrefab{this, "PatternRow"};
    ui::Property<int> trend{this, "", "trend"};
    ui::Property<int> readOnly{this, "", "fixed"};
    ui::Property<int> absent{this, "Title", "trend"};
    ui::On<PingEventArgs> ping{this, ZISHI_EVENT(PatternForm, OnPing)};
    ui::On<PingEventArgs> pingLater{this, ZISHI_EVENT(PatternForm, OnPingLater)};

  protected:
    void OnOpen(const int& value) override { opened = value; }
};

class PatternTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The name "PatternForm" joins three things: the registered factory, the QML written below
        // and the table row with number 60. All three must agree for the form to open.
        fw::UIFormLogicRegistry::Register("PatternForm", [] { return std::make_unique<PatternForm>(); });
        WriteForm("PatternForm", PatternFormQml);
        WriteForm("PatternRow", RowQml);
        AddRow(60, "PatternForm", false);
    }

    // Returns null if the opening is refused, the form does not appear in time or it has another
    // type, so callers assert before using it. The std::any must hold exactly an int, the form's
    // declared input type.
    PatternForm* OpenPattern(std::any input)
    {
        const auto serial = UIExtension::OpenUIForm(&ui, 60, std::move(input));
        if (!serial || !WaitFor([&] { return ui.HasUIForm(*serial); }))
            return nullptr;
        return dynamic_cast<PatternForm*>(ui.GetUIForm(*serial));
    }

    // Clicks through the window and not through the handler, so hit testing and the button's own
    // guards take part in the result.
    void Tap(QQuickItem* item) { QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, Centre(item)); }
    static QPoint Centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

TEST_F(PatternTest, ElementsResolveAtInitAndAMissingOrMistypedOneIsLoggedAsSuch)
{
    Log::ClearHistory();
    PatternForm* form = OpenPattern(7);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->opened, 7);
    EXPECT_TRUE(form->txtTitle);
    EXPECT_TRUE(form->btnGo);
    EXPECT_FALSE(form->btnWrongType);
    EXPECT_FALSE(form->txtMissing);
    const QString errors = form->ElementErrors().join('\n');
    EXPECT_TRUE(errors.contains("NotAButton: is a Text, wanted a CommonButton")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("No/Such/Node: is missing")) << errors.toStdString();
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("element 'NotAButton' is a Text, wanted a CommonButton"));
    // An empty handle does nothing rather than crash.
    form->txtMissing.SetText("ignored");

    // A property code sets is checked like any element: it must be there and writable.
    EXPECT_TRUE(form->trend);
    form->trend.Set(-1);
    EXPECT_EQ(form->Item()->property("trend").toInt(), -1);
    EXPECT_EQ(form->trend.Get(), -1);
    EXPECT_TRUE(errors.contains(": has no writable property 'fixed'")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Title: has no writable property 'trend'")) << errors.toStdString();
    EXPECT_FALSE(form->absent);
    // Written by name, a missing property is an error, not a dynamic property made on the spot.
    Log::ClearHistory();
    EXPECT_FALSE(ui::SetProperty(form->txtTitle.Item(), "trend", 1));
    EXPECT_FALSE(form->txtTitle.Item()->property("trend").isValid());
    EXPECT_TRUE(Log::LastLines(5).join('\n').contains("[ERROR] 'Title' has no writable property 'trend'."));
}

TEST_F(PatternTest, AnOpeningWithTheWrongInputTypeIsLoggedAndClosesAgain)
{
    Log::ClearHistory();
    const auto serial = UIExtension::OpenUIForm(&ui, 60, QString("not an id"));
    ASSERT_TRUE(serial.has_value());
    ASSERT_TRUE(WaitFor([&] { return Log::LastLines(20).join('\n').contains("was opened with QString, wanted int"); }));
    EXPECT_TRUE(WaitFor([&] { return !ui.HasUIForm(*serial) && !ui.IsLoadingUIForm(*serial); }));
    // After closing, the instance may be gone or still be found. If it is found, opened must still
    // be -1, which shows that the wrong input never reached OnOpen.
    auto* pooled = dynamic_cast<PatternForm*>(ui.GetUIForm(*serial));
    EXPECT_TRUE(pooled == nullptr || pooled->opened == -1);
}

TEST_F(PatternTest, AFailureAfterASuspensionIsLoggedWithTheHandlersName)
{
    PatternForm* form = OpenPattern(1);
    ASSERT_NE(form, nullptr);
    form->failAfterWait = true;
    Log::ClearHistory();
    Tap(form->btnGo.Item());
    ASSERT_TRUE(WaitFor([&] { return Log::LastLines(20).join('\n').contains("PatternForm.OnGoLater failed"); }));
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("[ERROR] PatternForm.OnGoLater failed: the reply was refused"));
}

TEST_F(PatternTest, AReplyThatArrivesAfterTheFormClosedDoesNothing)
{
    PatternForm* form = OpenPattern(1);
    ASSERT_NE(form, nullptr);
    Tap(form->btnGo.Item());
    form->Close(true);
    // Three times the handler's 20 ms, with the event loop running, so an unscoped wait would have
    // resumed and counted by now.
    QTest::qWait(60);
    EXPECT_EQ(form->lateReplies, 0);

    // Opened again, the instance reacts to its new opening's replies only.
    PatternForm* again = OpenPattern(2);
    // Reuse of the same instance is what makes the check meaningful: a leftover from the first
    // opening would count into the same lateReplies.
    ASSERT_EQ(again, form);
    Tap(form->btnGo.Item());
    ASSERT_TRUE(WaitFor([&] { return form->lateReplies == 1; }));
}

TEST_F(PatternTest, AFormHearsItsEventsWhileOpenOnlyAndAFailingHandlerStopsNoOther)
{
    fw::EventComponent events;
    GameEntry::Event = &events;
    const auto unpublish = qScopeGuard([] { GameEntry::Event = nullptr; });
    PatternForm* form = OpenPattern(1);
    ASSERT_NE(form, nullptr);

    ui::Raise<PingEventArgs>(1);
    EXPECT_EQ(form->pings, QList<int>{1}) << "heard before Raise returns";
    ASSERT_TRUE(WaitFor([&] { return form->latePings == QList<int>{1}; }));

    Log::ClearHistory();
    form->failPing = true;
    ui::Raise<PingEventArgs>(2);
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("[ERROR] PatternForm.OnPing failed: the ping was refused"));
    ASSERT_TRUE(WaitFor([&] { return form->latePings == (QList<int>{1, 2}); }));
    form->failPing = false;

    form->Close(true);
    ui::Raise<PingEventArgs>(3);
    QTest::qWait(30);
    EXPECT_EQ(form->pings, QList<int>{1});
    EXPECT_EQ(form->latePings, (QList<int>{1, 2})) << "a closed form hears nothing";

    ASSERT_EQ(OpenPattern(2), form);
    ui::Raise<PingEventArgs>(4);
    EXPECT_EQ(form->pings, (QList<int>{1, 4})) << "opened again, it hears again, once";
    ASSERT_TRUE(WaitFor([&] { return form->latePings == (QList<int>{1, 2, 4}); }));
}

TEST_F(PatternTest, TheSubmitGuardLetsOneTapThroughUntilTheWorkEndsAndNoneWhileClosing)
{
    PatternForm* form = OpenPattern(1);
    ASSERT_NE(form, nullptr);
    form->holdSubmit = true;
    Tap(form->btnSubmit.Item());
    Tap(form->btnSubmit.Item());
    EXPECT_EQ(form->submits, 1);
    // The third tap needs the first submit to be over; otherwise the guard would drop it as it did
    // the second.
    ASSERT_TRUE(WaitFor([&] { return !form->IsSubmitting(); }));
    Tap(form->btnSubmit.Item());
    EXPECT_EQ(form->submits, 2);

    // Waiting here makes sure the last tap is refused because the form is closing, not because a
    // submit is still running.
    ASSERT_TRUE(WaitFor([&] { return !form->IsSubmitting(); }));
    form->holdSubmit = false;
    form->Close();
    Tap(form->btnSubmit.Item());
    EXPECT_EQ(form->submits, 2) << "a tap during the closing fade sends nothing";
}

TEST_F(PatternTest, TemplateCopiesAreNamedAfterTheTemplateLocalizedAndGoneAtOnceWhenCleared)
{
    PatternForm* form = OpenPattern(1);
    ASSERT_NE(form, nullptr);
    QQuickItem* list = form->list.Item();
    for (int i = 0; i < 3; ++i) {
        Row* row = form->rowPrefab.Add(list);
        ASSERT_NE(row, nullptr);
        // The component finds its own elements from its copy.
        EXPECT_EQ(row->txtMain.Text(), "标题");
        EXPECT_TRUE(row->ElementErrors().isEmpty());
    }
    EXPECT_EQ(form->rowPrefab.Copies(list).size(), 3);
    EXPECT_EQ(engine::NodePath::Find(list, "PatternRow(Clone)/Main")->property("text").toString(), "标题");
    EXPECT_NE(ui::Prefab<Row>::Of(form->rowPrefab.Copies(list).first()), nullptr);

    // No event loop turn separates this from the checks below, so the copies must leave the list
    // synchronously; deferred deletion alone would fail here.
    form->rowPrefab.Clear(list);
    EXPECT_TRUE(form->rowPrefab.Copies(list).isEmpty());
    EXPECT_EQ(engine::NodePath::Find(list, "PatternRow(Clone)"), nullptr);
}

TEST_F(PatternTest, ADropdownReportsEveryChangeOfItsValue)
{
    PatternForm* form = OpenPattern(1);
    ASSERT_NE(form, nullptr);
    std::vector<int> seen;
    form->dropdown.OnValueChanged([&](int index) { seen.push_back(index); });
    form->dropdown.SetOptions({"请选择", "诗词", "成语"});
    form->dropdown.SetValue(2);
    form->dropdown.SetValue(0);
    EXPECT_EQ(form->dropdown.Options(), (QStringList{"请选择", "诗词", "成语"}));
    // The listener is attached before the options are set, so filling the list may report a change
    // as well. The test therefore requires only that 2 was seen and that 0 came last.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2), seen.end());
}

class RecordingTab : public TabComponent
{
  public:
    std::vector<std::string> steps;

  protected:
    QCoro::Task<> OnBecameVisible() override
    {
        steps.push_back("visible");
        co_return;
    }
    void OnStart() override { steps.push_back("start"); }
};

TEST(TabComponentTest, TheFirstShowRunsBecameVisibleThenStartAndLaterShowsOnlyBecameVisible)
{
    // Declared before the tab so that it is destroyed after it.
    QQuickItem view;
    RecordingTab tab;
    tab.Attach(&view);
    tab.SetShown(true);
    tab.SetShown(false);
    tab.SetShown(true);
    EXPECT_EQ(tab.steps, (std::vector<std::string>{"visible", "start", "visible"}));
    EXPECT_TRUE(tab.IsShown());
}

} // namespace

namespace {

// Qt Charts' views are widgets-backed: in a GUI-only application they take the process down.
TEST_F(PatternTest, AChartViewDrawsItsLineInTheClientsApplication)
{
    // A colour nothing else on the screen has, a thick line without smoothing so its pixels keep
    // that colour exactly, and fixed axes so the line runs from the bottom left to the top right.
    WriteForm("ChartForm", R"(
import QtQuick
import QtCharts
import Zishi.Engine 1.0
DrawingLayer {
    ChartView {
        objectName: "Chart"
        width: 800; height: 500
        antialiasing: false
        legend.visible: false
        animationOptions: ChartView.NoAnimation
        ValueAxis { id: ax; min: 0; max: 1; visible: false }
        ValueAxis { id: ay; min: 0; max: 1; visible: false }
        LineSeries {
            name: "serie1"; axisX: ax; axisY: ay; color: "#ff00ff"; width: 8
            XYPoint { x: 0; y: 0 } XYPoint { x: 1; y: 1 }
        }
    }
}
)");
    fw::UIFormLogicRegistry::Register("ChartForm", [] { return std::make_unique<PatternForm>(); });
    AddRow(61, "ChartForm", false);
    const auto serial = UIExtension::OpenUIForm(&ui, 61, 1);
    ASSERT_TRUE(serial.has_value());
    ASSERT_TRUE(WaitFor([&] { return ui.HasUIForm(*serial); }));
    QQuickItem* chart = engine::NodePath::Find(ui.GetUIForm(*serial)->Item(), "Chart");
    ASSERT_NE(chart, nullptr);
    Step(1.0f, 5); // the form's fade in
    const QRect area = chart->mapRectToScene(QRectF(0, 0, chart->width(), chart->height())).toRect();

    // The mean height of the line's pixels in the left and the right third of the chart. The chart
    // renders its scene on a later turn than the one it is made in, so a few frames may pass first.
    const QRgb line = qRgb(0xff, 0x00, 0xff);
    double sumY[2] = {0, 0};
    int count[2] = {0, 0};
    const auto measure = [&] {
        const QImage frame = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        sumY[0] = sumY[1] = 0;
        count[0] = count[1] = 0;
        for (int y = std::max(0, area.top()); y <= area.bottom() && y < frame.height(); ++y)
            for (int x = std::max(0, area.left()); x <= area.right() && x < frame.width(); ++x) {
                const int third = (x - area.left()) * 3 / std::max(1, area.width());
                if (third == 1 || frame.pixel(x, y) != line)
                    continue;
                const int side = third == 0 ? 0 : 1;
                sumY[side] += y;
                ++count[side];
            }
        return count[0] > 100 && count[1] > 100;
    };
    ASSERT_TRUE(WaitFor(measure)) << "line pixels left " << count[0] << ", right " << count[1];
    // Rising: on screen the right end is higher, a smaller y.
    EXPECT_LT(sumY[1] / count[1] + area.height() / 4.0, sumY[0] / count[0]);
}

} // namespace
