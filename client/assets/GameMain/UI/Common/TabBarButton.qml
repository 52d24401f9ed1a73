import QtQuick
import Zishi.Ui 1.0

// A button of the bottom bar: a glyph over a label, vermilion with a seal mark when selected.
CommonButton {
    id: root
    property string key
    property string glyph
    property bool selected: false

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Theme.spacingSmall / 2
        width: Theme.touchTarget * 0.62
        height: width
        radius: Theme.radius / 2
        color: root.selected ? Theme.primary : "transparent"
        border.color: root.selected ? Theme.primary : Theme.divider
        border.width: Theme.borderWidth

        Text {
            anchors.centerIn: parent
            color: root.selected ? Theme.onPrimary : Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            text: root.glyph
        }
    }
    Text {
        objectName: "Label"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingSmall / 2
        color: root.selected ? Theme.primary : Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
        font.letterSpacing: Theme.nameSpacing
        Loc.key: root.key
    }
}
