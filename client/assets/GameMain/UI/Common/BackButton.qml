import QtQuick
import Zishi.Ui 1.0

// A drawn chevron pointing back, for the top bar of full-screen forms.
CommonButton {
    id: root
    property color tint: Theme.ink

    width: Theme.touchTarget
    height: Theme.touchTarget

    Chevron {
        anchors.centerIn: parent
        width: Theme.spacing
        height: Theme.spacingLarge
        direction: "left"
        tint: root.tint
        stroke: Theme.borderWidth * 1.5
    }
}
