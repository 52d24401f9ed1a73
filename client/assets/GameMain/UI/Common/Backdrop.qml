import QtQuick
import Zishi.Ui 1.0

// Dims what lies below a dialog and swallows every touch, so nothing under it reacts.
Rectangle {
    objectName: "Backdrop"
    anchors.fill: parent
    color: Theme.scrim

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }
}
