#include "ui_fixture.h"

#include "engine/PointerRaycaster.h"
#include "support/TestHost.h"
#include "ui/AutomationServer.h"
#include "ui/UIExtension.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// Resolved from the window's content item, so it must match the nodes UiFixture::SetUp builds, the
// node of the "Dialog" group, and the "(Clone)" suffix an opened form's name carries.
const QString DialogPath = "Framework/Builtin/UI/UI Form Instances/UI Group - Dialog/DialogForm(Clone)";

// A plain phone screen under the forms, so the dialog has something to dim.
const QByteArray SceneQml = R"(
import QtQuick
import Zishi.Ui 1.0
Rectangle {
    objectName: "Scene"
    width: Theme.designWidth; height: Theme.designHeight
    color: Theme.background
    Text {
        x: Theme.spacingLarge; y: Theme.spacingLarge * 2
        text: "字市"; color: Theme.ink
        font.family: Theme.fontFamily; font.pixelSize: Theme.display; font.bold: true
    }
    Column {
        x: Theme.spacingLarge; y: 260; spacing: Theme.spacing
        width: parent.width - Theme.spacingLarge * 2
        Repeater {
            model: [["山海", "12.480", Theme.rising], ["春风", "8.215", Theme.falling], ["知行", "3.000", Theme.unchanged],
                    ["星河", "21.730", Theme.rising], ["青松", "5.602", Theme.falling]]
            Rectangle {
                width: parent.width; height: 200; radius: Theme.radius; color: Theme.card
                border.color: Theme.divider; border.width: 2
                Text { x: Theme.spacingLarge; anchors.verticalCenter: parent.verticalCenter; text: modelData[0]
                       color: Theme.ink; font.family: Theme.fontFamily; font.pixelSize: Theme.title }
                Text { anchors.right: parent.right; anchors.rightMargin: Theme.spacingLarge
                       anchors.verticalCenter: parent.verticalCenter; text: modelData[1]; color: modelData[2]
                       font.family: Theme.fontFamily; font.pixelSize: Theme.title }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom; width: parent.width; height: Theme.bottomBar; color: Theme.card
        Rectangle { width: parent.width; height: 2; color: Theme.divider }
    }
}
)";

// Members here are destroyed before those of UiFixture, so the socket goes first, then the server,
// and only then the window the server was given.
class AutomationTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The base SetUp has to run first: it sizes and shows the window and publishes the
        // services the commands work on.
        server = std::make_unique<AutomationServer>(&window);
        QString error;
        // Port 0 lets the system choose a free port, so parallel runs do not collide; the real
        // number is read back through Port() for the connection below.
        ASSERT_TRUE(server->Listen(TestHost::QAddress() + ":0", &error)) << error.toStdString();
        // The fixture starts no procedure, so the name the `procedure` command reports comes from
        // this callback.
        server->SetProcedureNameProvider([] { return QString("ProcedureMain"); });
        socket.connectToHost(server->Address(), server->Port());
        // connectToHost only begins the connection. Both ends live on this thread, so events must
        // be processed before the state can change.
        ASSERT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    }

    // Sends one request and returns its reply. Without an answer in time the result is {"timeout":
    // true}, whose missing "ok" reads as false. The request is taken by value because the id is
    // added to it here.
    QJsonObject Send(QJsonObject request, int timeoutMs = 5000)
    {
        request.insert("id", ++lastId);
        // Compact JSON holds no raw line break, since breaks inside strings are escaped, so the
        // newline marks the end of the request.
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        // Frames keep running meanwhile, as they would in the application.
        const bool answered = WaitFor(
            [&] {
                // Each poll advances the frame clock by 16 ms of simulated time, while timeoutMs
                // counts real time. canReadLine stays false until a newline has arrived, so
                // readLine below cannot pick up half a reply.
                Step(0.016f);
                return socket.canReadLine();
            },
            timeoutMs);
        if (!answered)
            return QJsonObject{{"timeout", true}};
        // A line that is not a JSON object turns into an empty one, whose id reads as 0. Ids start
        // at 1, so the comparison then fails instead of passing by accident.
        const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
        EXPECT_EQ(reply.value("id").toInt(), lastId);
        return reply;
    }

    std::unique_ptr<AutomationServer> server;
    QTcpSocket socket;
    int lastId = 0;
};

// One dialog is followed from opening to closing, using nothing but commands once it has been
// requested. The order matters: the screenshot needs the finished fade-in, and the click ends the
// dialog the earlier checks read.
TEST_F(AutomationTest, DrivesTheDialogOverTcp)
{
    QQmlComponent component(&qml);
    component.setData(SceneQml, QUrl());
    std::unique_ptr<QQuickItem> owned(qobject_cast<QQuickItem*>(component.create()));
    QQuickItem* scene = owned.get();
    ASSERT_NE(scene, nullptr) << component.errorString().toStdString();
    // setParentItem sets only the visual parent; `owned` still deletes the item, which also
    // removes it from the window.
    scene->setParentItem(window.contentItem());
    // The scene is added after the Framework and Toast nodes and would be drawn over the forms;
    // the negative z puts it beneath its siblings.
    scene->setZ(-1);

    int confirmed = 0;
    DialogParams params;
    // Mode picks which of the three button layouts under Card is shown; here that is Mode2, so the
    // paths below go through it.
    params.Mode = 2;
    params.Title = "确认买入";
    params.Message = "以 12.480 文气的价格买入「山海」100 股，手续费 1.248 文气。";
    // Counting the runs, rather than setting a flag, would also reveal a confirm action that ran
    // twice for one click.
    params.OnClickConfirm = [&](std::any) { ++confirmed; };
    UIExtension::OpenDialog(&ui, params);

    // The form loads asynchronously, so its button may not exist yet. The server gives up after
    // 3000 ms, before Send's 5000 ms, so a dialog that never appears still yields a reply that can
    // be printed.
    QJsonObject reply =
        Send({{"cmd", "wait"}, {"path", DialogPath + "/Card/Mode2/ConfirmButton"}, {"timeoutMs", 3000}});
    ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();

    reply = Send({{"cmd", "text"}, {"path", DialogPath + "/Card/Title"}});
    EXPECT_EQ(reply.value("text").toString(), "确认买入");
    reply = Send({{"cmd", "children"}, {"path", DialogPath + "/Card"}});
    // Arrays compare in order, so this fixes the order of the card's children as well as their
    // names.
    EXPECT_EQ(reply.value("children").toArray(), (QJsonArray{"Title", "Message", "Mode1", "Mode2", "Mode3"}));
    reply = Send({{"cmd", "exists"}, {"path", DialogPath + "/Card/Mode3"}});
    EXPECT_TRUE(reply.value("exists").toBool());
    // Existing and being visible are separate answers: the unused layout stays in the tree but is
    // hidden.
    EXPECT_FALSE(reply.value("visible").toBool());
    EXPECT_EQ(Send({{"cmd", "procedure"}}).value("procedure").toString(), "ProcedureMain");

    // Four frames of 0.1 s make 0.4 s, past the 0.3 s fade-in, so the picture shows the dialog at
    // full opacity.
    Step(0.1f, 4);
    // The scratch folder is temporary and goes away with the fixture, taking the picture along.
    const QString file = scratch.filePath("dialog.png");
    reply = Send({{"cmd", "screenshot"}, {"file", file}});
    ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    const QImage shot(file);
    EXPECT_EQ(shot.size(), QSize(1080, 1920));
    // The card is white over a dimmed backdrop.
    EXPECT_EQ(shot.pixelColor(540, 960).rgb(), QColor(Qt::white).rgb());
    // This point near the corner lies outside the card. The colour is the window's own, with a
    // lightness of about 240, so any lower value shows that the backdrop darkens what is behind
    // it.
    EXPECT_LT(shot.pixelColor(20, 20).lightness(), QColor(0xF7, 0xF3, 0xEA).lightness());
    // With this variable set, a copy of the picture outlives the scratch folder for someone to
    // look at.
    const QString out = qEnvironmentVariable("ZISHI_SCREENSHOT_DIR");
    if (!out.isEmpty())
        shot.save(out + "/dialog.png");

    reply = Send({{"cmd", "click"}, {"path", DialogPath + "/Card/Mode2/ConfirmButton"}});
    EXPECT_TRUE(reply.value("ok").toBool());
    // The action has already run when the click's reply arrives, while the form itself stays until
    // its fade-out ends; hence the 0.4 s of frames before asking whether it still exists.
    EXPECT_EQ(confirmed, 1);
    Step(0.1f, 4);
    reply = Send({{"cmd", "exists"}, {"path", DialogPath}});
    EXPECT_FALSE(reply.value("exists").toBool());

    reply = Send({{"cmd", "click"}, {"path", "No/Such/Node"}});
    EXPECT_FALSE(reply.value("ok").toBool());
    // The error repeats the path, so a failing script can tell which node was not found.
    EXPECT_TRUE(reply.value("error").toString().contains("No/Such/Node"));
    reply = Send({{"cmd", "wait"}, {"path", "No/Such/Node"}, {"timeoutMs", 100}});
    EXPECT_FALSE(reply.value("ok").toBool());
    // An unknown command is refused with a reply and does not end the connection, as the next
    // request shows.
    EXPECT_FALSE(Send({{"cmd", "fly"}}).value("ok").toBool());
    EXPECT_TRUE(Send({{"cmd", "log"}, {"count", 5}}).value("lines").isArray());
}

// The field starts with "1", so a result of "12.5" rather than "112.5" shows that typing replaces
// the old text.
TEST_F(AutomationTest, TypesIntoAnInput)
{
    QQmlComponent component(&qml);
    component.setData("import QtQuick\nTextInput { objectName: \"Price\"; width: 400; height: 80; text: \"1\" }",
                      QUrl());
    std::unique_ptr<QQuickItem> owned(qobject_cast<QQuickItem*>(component.create()));
    QQuickItem* input = owned.get();
    ASSERT_NE(input, nullptr);
    input->setParentItem(window.contentItem());
    const QJsonObject reply = Send({{"cmd", "type"}, {"path", "Price"}, {"text", "12.5"}});
    EXPECT_EQ(reply.value("text").toString(), "12.5");
    // Reading the item directly makes sure the reply reports what the field holds, not merely an
    // echo of the request.
    EXPECT_EQ(input->property("text").toString(), "12.5");
}

// The shared pills are often drawn shorter than a finger; the touch must still land on them, and
// only within a touch target's reach.
TEST_F(UiFixture, APillDrawnSmallerThanAFingerTakesATouchSizedArea)
{
    const QByteArray probe = R"(
import QtQuick
import "../Common"
Item {
    width: 1080; height: 1920
    OutlineButton { objectName: "Outline"; x: 100; y: 400; width: 300; height: 60 }
    PrimaryButton { objectName: "Primary"; x: 100; y: 800; width: 300; height: 60 }
})";
    QQmlComponent component(&qml);
    // The URL places the probe among the real forms so that "../Common" resolves to the packaged
    // folder. The QML text comes from setData, so no such file has to exist.
    component.setData(probe, QUrl::fromLocalFile(qEnvironmentVariable("ZISHI_ASSETS") + "/GameMain/UI/UIForms/Probe.qml"));
    std::unique_ptr<QQuickItem> owned(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(owned, nullptr) << component.errorString().toStdString();
    owned->setParentItem(window.contentItem());

    // Returns the names of all items the raycaster reports at a point, so the checks ask whether
    // the button is among them and not whether it is in front.
    const auto Hits = [&](QPointF at) {
        QStringList names;
        for (QQuickItem* item : engine::PointerRaycaster::RaycastAll(owned.get(), at))
            names << item->objectName();
        return names;
    };
    struct Case
    {
        const char* button;
        qreal top;
    };
    // A 60 px pill centred in a 132 px target: 36 px of reach above and below it.
    for (const Case& c : {Case{"Outline", 400}, Case{"Primary", 800}}) {
        // For the pill at y 400 to 460 the points are 430 (inside), 370 (30 px above, within
        // reach), 490 (30 px below, within reach) and 355 (45 px above, too far). The last point
        // is 50 px left of the pill, which is already wider than 132 px and so gains no reach
        // sideways.
        EXPECT_TRUE(Hits({250, c.top + 30}).contains(c.button)) << c.button;
        EXPECT_TRUE(Hits({250, c.top - 30}).contains(c.button)) << c.button;
        EXPECT_TRUE(Hits({250, c.top + 90}).contains(c.button)) << c.button;
        EXPECT_FALSE(Hits({250, c.top - 45}).contains(c.button)) << c.button;
        EXPECT_FALSE(Hits({50, c.top + 30}).contains(c.button)) << c.button;
    }
}

// Rows of a list share one name, and a view that reuses rows keeps hidden ones among them, in no
// order of their own: the path names the first shown, `shown` lists them as the screen reads.
TEST_F(AutomationTest, RowsOfOneNameAreReachedAsShownTopToBottom)
{
    QQmlComponent component(&qml);
    // The rows are declared as hidden, third, first, second, at y 0, 400, 0 and 200, so child
    // order and screen order differ and a command that mixes them up is noticed.
    component.setData(R"(
import QtQuick
Item {
    width: 400; height: 700
    Text { objectName: "Row"; text: "kept for reuse"; visible: false; width: 200; height: 60 }
    Text { objectName: "Row"; text: "third"; y: 400; width: 200; height: 60
           MouseArea { anchors.fill: parent; onClicked: parent.text = "third tapped" } }
    Text { objectName: "Row"; text: "first"; width: 200; height: 60 }
    Text { objectName: "Row"; text: "second"; y: 200; width: 200; height: 60 }
})",
                      QUrl());
    std::unique_ptr<QQuickItem> owned(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(owned, nullptr) << component.errorString().toStdString();
    owned->setParentItem(window.contentItem());

    QJsonObject reply = Send({{"cmd", "shown"}, {"path", "Row"}});
    EXPECT_EQ(reply.value("texts").toArray(), (QJsonArray{"first", "second", "third"}));
    // Without an index the hidden row is skipped and the first shown child in declaration order
    // answers, "third". With an index, rows count from 0 in screen order, so 1 is "second".
    EXPECT_EQ(Send({{"cmd", "text"}, {"path", "Row"}}).value("text").toString(), "third");
    EXPECT_EQ(Send({{"cmd", "text"}, {"path", "Row"}, {"index", 1}}).value("text").toString(), "second");

    // Index 2 is the lowest row, the only one with a MouseArea; its changed text proves that the
    // click landed there.
    ASSERT_TRUE(Send({{"cmd", "click"}, {"path", "Row"}, {"index", 2}}).value("ok").toBool());
    EXPECT_EQ(Send({{"cmd", "shown"}, {"path", "Row"}}).value("texts").toArray().last().toString(), "third tapped");
    // Three rows are shown, so 3 is one past the last index, and the error states how many there
    // were.
    reply = Send({{"cmd", "click"}, {"path", "Row"}, {"index", 3}});
    EXPECT_FALSE(reply.value("ok").toBool());
    EXPECT_TRUE(reply.value("error").toString().contains("3 shown")) << reply.value("error").toString().toStdString();

    // A frame wait answers once a drawn frame holds the text, not before, and not at all without it.
    QQuickItem* third = owned->childItems().at(1);
    // Child 0 is the hidden row, so at(1) is the third one. Passing the item as the timer's
    // context cancels the change if the item is destroyed first. The timer fires while Send below
    // pumps events.
    QTimer::singleShot(150, third, [third] { third->setProperty("text", "third, later"); });
    reply = Send({{"cmd", "wait"}, {"path", "Row"}, {"visible", true}, {"frame", true}, {"text", "third, later"}});
    ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    // The timer starts before the request reaches the server, so the measured wait may be a little
    // under 150 ms; 100 leaves room for that and still rules out an immediate answer.
    EXPECT_GE(reply.value("waitedMs").toDouble(), 100.0);
    reply = Send({{"cmd", "wait"}, {"path", "Row"}, {"frame", true}, {"text", "never"}, {"timeoutMs", 200}});
    EXPECT_FALSE(reply.value("ok").toBool());
    EXPECT_TRUE(Send({{"cmd", "procedure"}}).value("ok").toBool()) << "the connection takes requests after a wait";
}

TEST(AutomationEndpointTest, OnlyLoopbackAddressesAreAccepted)
{
    struct Case
    {
        const char* endpoint;
        bool ok;
    };
    for (const Case& c : {Case{"127.0.0.1:5000", true}, Case{"127.0.0.9:0", true}, Case{"[::1]:5000", true},
                          Case{"localhost:5000", true}, Case{"0.0.0.0:5000", false}, Case{"192.168.1.2:5000", false},
                          Case{"example.com:5000", false}, Case{"127.0.0.1", true}, Case{"127.0.0.1:70000", false},
                          Case{"::1:5000", false}}) {
        QHostAddress address;
        quint16 port = 0;
        QString error;
        EXPECT_EQ(AutomationServer::ParseEndpoint(c.endpoint, address, port, error), c.ok) << c.endpoint;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.endpoint;
    }
}

} // namespace
