import QtQuick
import Zishi.Ui 1.0

// A count on the corner of a button, in the seal's vermilion: hidden at 0, "99+" beyond 99. Its text
// element is "Count".
Rectangle {
    id: root
    property int count: 0

    visible: root.count > 0
    height: Theme.minText + Theme.spacingSmall / 2
    width: Math.max(height, label.implicitWidth + Theme.spacingSmall)
    radius: height / 2
    color: Theme.primary

    Text {
        id: label
        objectName: "Count"
        anchors.centerIn: parent
        text: root.count > 99 ? "99+" : root.count
        color: Theme.onPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
    }
}
