import QtQuick
import Zishi.Ui 1.0

// A tappable row of a list: a main text with a second line below it on the left, a figure on the
// right, a divider at the bottom. Named parts: Button (the whole row), Background, Left, Bottom, Right.
// `trend` colours the right figure: above 0 rising red, below 0 falling green, 0 unchanged grey.
Item {
    id: root
    property alias mainText: mainLabel.text
    property alias descriptionText: descriptionLabel.text
    property alias rightText: rightLabel.text
    property int trend: 0
    property bool useTrend: false
    property bool showDivider: true

    width: parent ? parent.width : 0
    height: Math.max(Theme.touchTarget * 1.3, texts.implicitHeight + Theme.spacing * 2)

    CommonButton {
        objectName: "Button"
        anchors.fill: parent

        Rectangle {
            objectName: "Background"
            anchors.fill: parent
            color: Theme.card
        }
    }

    Column {
        id: texts
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.spacingLarge
        width: root.width - x - rightLabel.width - Theme.spacingLarge * 2
        spacing: Theme.spacingSmall / 3

        Text {
            id: mainLabel
            objectName: "Left"
            width: parent.width
            elide: Text.ElideRight
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
        }
        Text {
            id: descriptionLabel
            objectName: "Bottom"
            width: parent.width
            elide: Text.ElideRight
            visible: text.length > 0
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
        }
    }

    Text {
        id: rightLabel
        objectName: "Right"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingLarge
        width: Math.min(implicitWidth, root.width * 0.45)
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: !root.useTrend ? Theme.ink : root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        font.bold: true
    }

    Rectangle {
        visible: root.showDivider
        anchors.bottom: parent.bottom
        x: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        height: 2
        color: Theme.divider
    }
}
