import QtQuick
import Zishi.Ui 1.0

// A drawn chevron pointing back, for the top bar of full-screen forms.
CommonButton {
    id: root
    property color tint: Theme.ink

    width: Theme.touchTarget
    height: Theme.touchTarget

    Item {
        anchors.centerIn: parent
        width: Theme.spacing
        height: Theme.spacingLarge

        Rectangle {
            x: 0
            y: parent.height / 2 - height / 2 - width * 0.35
            width: parent.width * 1.1
            height: Theme.borderWidth * 1.5
            radius: height / 2
            color: root.tint
            rotation: -45
            transformOrigin: Item.Left
        }
        Rectangle {
            x: 0
            y: parent.height / 2 - height / 2 + width * 0.35
            width: parent.width * 1.1
            height: Theme.borderWidth * 1.5
            radius: height / 2
            color: root.tint
            rotation: 45
            transformOrigin: Item.Left
        }
    }
}
