import QtQuick
import Zishi.Ui 1.0

// A drawn cross in a touch-sized square, for cards and full screens.
CommonButton {
    id: root
    property color tint: Theme.secondary

    width: Theme.touchTarget
    height: Theme.touchTarget

    Rectangle {
        anchors.centerIn: parent
        width: Theme.spacingLarge
        height: Theme.borderWidth
        radius: height / 2
        color: root.tint
        rotation: 45
    }
    Rectangle {
        anchors.centerIn: parent
        width: Theme.spacingLarge
        height: Theme.borderWidth
        radius: height / 2
        color: root.tint
        rotation: -45
    }
}
