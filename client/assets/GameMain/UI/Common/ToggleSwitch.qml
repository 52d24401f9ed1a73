import QtQuick
import Zishi.Ui 1.0

// An on/off switch drawn as a pill with a knob: vermilion and knob right when `checked`. It only
// shows the state; the row around it is the button.
Rectangle {
    id: root
    property bool checked: false

    width: Theme.touchTarget * 0.75
    height: Theme.spacingLarge
    radius: height / 2
    color: root.checked ? Theme.primary : Theme.divider
    border.color: root.checked ? Theme.primary : Theme.unchanged
    border.width: Theme.borderWidth / 2

    Rectangle {
        x: root.checked ? root.width - width - Theme.borderWidth * 1.5 : Theme.borderWidth * 1.5
        anchors.verticalCenter: parent.verticalCenter
        width: root.height - Theme.borderWidth * 3
        height: width
        radius: width / 2
        color: Theme.card
        border.color: root.checked ? "transparent" : Theme.unchanged
        border.width: Theme.borderWidth / 2

        Behavior on x {
            NumberAnimation { duration: 120 }
        }
    }
}
