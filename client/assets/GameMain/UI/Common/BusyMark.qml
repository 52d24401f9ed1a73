import QtQuick
import Zishi.Ui 1.0

// Shown along the top edge while a screen has waited a moment for the server; it takes no touch of
// its own and animates only while shown.
Item {
    id: mark

    width: parent ? parent.width : 0
    height: Math.max(4, Math.round(width / 216))
    visible: false

    Rectangle {
        id: runner

        width: mark.width / 4
        height: mark.height
        radius: height / 2
        color: Theme.primary
        opacity: 0.75
    }

    NumberAnimation {
        target: runner
        property: "x"
        from: -runner.width
        to: mark.width
        duration: 900
        loops: Animation.Infinite
        running: mark.visible
    }
}
