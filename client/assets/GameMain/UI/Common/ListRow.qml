import QtQuick
import Zishi.Ui 1.0

// A tappable row of a list: a main text with a second line below it on the left, a figure on the
// right, a divider at the bottom. Named parts: Button (the whole row), Background, Left, Bottom, Right.
// `trend` colours the right figure and the second line, which carries the change: above 0 rising
// red, below 0 falling green, 0 unchanged grey. A live price that moved flashes behind the right
// figure (`flashDirection`, each time `flashSerial` moves on).
// Rows have one height and few items: a list makes up to 99 of them in one frame.
Item {
    id: root
    property alias mainText: mainLabel.text
    property alias descriptionText: descriptionLabel.text
    property alias rightText: rightLabel.text
    property int trend: 0
    property bool useTrend: false
    property bool showDivider: true
    property int flashDirection: 0
    property int flashSerial: 0
    readonly property color trendColor: root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged

    width: parent ? parent.width : 0
    height: Theme.touchTarget * 1.3

    CommonButton {
        objectName: "Button"
        anchors.fill: parent

        Rectangle {
            objectName: "Background"
            anchors.fill: parent
            color: Theme.card
        }
    }

    Text {
        id: mainLabel
        objectName: "Left"
        x: Theme.spacingLarge
        y: descriptionLabel.text.length > 0 ? root.height / 2 - height : (root.height - height) / 2
        width: root.width * 0.55
        elide: Text.ElideRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
    }
    Text {
        id: descriptionLabel
        objectName: "Bottom"
        x: Theme.spacingLarge
        y: root.height / 2 + Theme.spacingSmall / 4
        width: root.width - Theme.spacingLarge * 2 - rightLabel.width - Theme.spacing
        elide: Text.ElideRight
        color: root.useTrend ? root.trendColor : Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
    }
    PriceFlash {
        anchors.verticalCenter: rightLabel.verticalCenter
        x: rightLabel.x + rightLabel.width - Math.min(rightLabel.width, rightLabel.contentWidth) - Theme.spacingSmall / 2
        width: Math.min(rightLabel.width, rightLabel.contentWidth) + Theme.spacingSmall
        height: rightLabel.height
        direction: root.flashDirection
        serial: root.flashSerial
    }
    Text {
        id: rightLabel
        objectName: "Right"
        anchors.verticalCenter: parent.verticalCenter
        x: root.width - Theme.spacingLarge - width
        width: root.width * 0.35
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: root.useTrend ? root.trendColor : Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
    }

    Rectangle {
        visible: root.showDivider
        anchors.bottom: parent.bottom
        x: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        height: Theme.dividerWidth
        color: Theme.divider
    }
}
