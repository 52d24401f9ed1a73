import QtQuick
import Zishi.Ui 1.0

// The vermilion call to action. `key` is the label's dictionary key; `text` sets it from code. The
// label keeps the name "Label", which code and paths rely on. `tone` replaces the vermilion where
// an action has a colour of its own (selling is drawn in the falling green).
CommonButton {
    id: root
    property string key
    property alias text: label.text
    property int fontSize: Theme.body
    property color tone: Theme.primary

    height: Theme.touchTarget

    Rectangle {
        y: Theme.spacingSmall / 3
        width: root.width
        height: root.height
        radius: height / 2
        color: Theme.shadow
    }
    Rectangle {
        width: root.width
        height: root.height
        radius: height / 2
        color: root.enabled ? root.tone : Theme.unchanged
    }
    Text {
        id: label
        objectName: "Label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - Theme.spacing * 2)
        elide: Text.ElideRight
        color: Theme.onPrimary
        font.family: Theme.fontFamily
        font.pixelSize: root.fontSize
        font.letterSpacing: Theme.spacingSmall / 4
        Loc.key: root.key
    }
}
