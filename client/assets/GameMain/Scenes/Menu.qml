import QtQuick
import Zishi.Ui 1.0

// The menu scene behind the login form: rice paper with a vermilion seal.
Rectangle {
    objectName: "MenuScene"
    anchors.fill: parent
    color: Theme.background

    Rectangle {
        width: Theme.touchTarget * 2
        height: width
        radius: Theme.spacingSmall
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.18
        color: Theme.primary
        rotation: -4
        Text {
            anchors.centerIn: parent
            text: "字市"
            color: Theme.onPrimary
            font.pixelSize: Theme.display
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 2
        anchors.bottomMargin: Theme.bottomBar
        color: Theme.divider
    }
}
