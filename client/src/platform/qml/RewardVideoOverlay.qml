import QtQuick

// The simulated ad "video": a full-screen countdown over everything, with a close button.
// C++ sets `remaining` every second and listens to `closeClicked`.
Rectangle {
    id: root
    objectName: "RewardVideoOverlay"
    anchors.fill: parent
    z: 1000
    color: "#101418"
    property int remaining: 5
    property bool finished: remaining <= 0
    signal closeClicked()

    MouseArea { anchors.fill: parent }   // swallow every press meant for the screens below

    Rectangle {
        id: stage
        anchors.centerIn: parent
        width: parent.width * 0.86
        height: width * 9 / 16
        radius: 24
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#C8372D" }
            GradientStop { position: 1.0; color: "#B8860B" }
        }
        Text {
            anchors.centerIn: parent
            text: "文"
            color: "#F7F3EA"
            font.pixelSize: stage.height * 0.5
            rotation: (5 - root.remaining) * 72
            Behavior on rotation { NumberAnimation { duration: 900 } }
        }
    }

    Text {
        objectName: "txtAdCaption"
        anchors.top: stage.bottom
        anchors.topMargin: 48
        anchors.horizontalCenter: parent.horizontalCenter
        color: "#F7F3EA"
        font.pixelSize: 40
        text: root.finished ? "奖励已发放，可以关闭" : "观看视频 " + root.remaining + " 秒后可获得奖励"
    }

    Rectangle {
        objectName: "btnAdClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 48
        width: 132; height: 132; radius: 66
        color: "#66000000"
        border.color: "#F7F3EA"; border.width: 3
        Text {
            anchors.centerIn: parent
            color: "#F7F3EA"
            font.pixelSize: root.finished ? 56 : 44
            text: root.finished ? "×" : root.remaining
        }
        MouseArea { anchors.fill: parent; onClicked: root.closeClicked() }
    }
}
