import QtQuick
import Zishi.Ui 1.0

// A button of the bottom bar: a glyph over a label, vermilion with a seal mark when selected; a
// count (`badge`) on the mark's corner when above 0.
CommonButton {
    id: root
    property string key
    property string glyph
    property bool selected: false
    property int badge: 0

    // The glyph and the label, as one group, sit in the middle of the bar.
    Rectangle {
        id: mark
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round((root.height - height - Theme.spacingSmall / 2 - label.height) / 2)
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
            font.pixelSize: Theme.body
            text: root.glyph
        }
    }
    Text {
        id: label
        objectName: "Label"
        anchors.horizontalCenter: parent.horizontalCenter
        y: mark.y + mark.height + Theme.spacingSmall / 2
        color: root.selected ? Theme.primary : Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
        font.letterSpacing: Theme.nameSpacing
        Loc.key: root.key
    }
    Badge {
        objectName: "Badge"
        x: mark.x + mark.width - width * 0.6
        y: mark.y - height * 0.4
        count: root.badge
    }
}
