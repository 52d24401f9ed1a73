import QtQuick
import Zishi.Ui 1.0

// The line every toast copies. `rise` is how far above the layer's centre it sits; the toast
// manager moves it and the opacity, the binding below turns it into Qt's downward y.
Rectangle {
    property real rise: 0

    width: Math.min(label.implicitWidth + Theme.spacingLarge * 2, parent ? parent.width - Theme.spacingLarge * 2 : 0)
    height: label.implicitHeight + Theme.spacingSmall * 2
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height / 2 - height / 2 - rise : 0
    radius: height / 2
    color: Theme.toastBackground
    opacity: 0

    Text {
        id: label
        objectName: "Text"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.parent ? parent.parent.width - Theme.spacingLarge * 4 : implicitWidth)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        color: Theme.toastText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: ""
    }
}
