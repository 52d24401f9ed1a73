import QtQuick
import Zishi.Ui 1.0

// A tappable row of a list: a main text with a second line below it on the left, a figure on the
// right, a divider at the bottom. Named parts: Button (the whole row), Background, Left, Bottom, Right.
// `trend` colours the right figure and the second line, which carries the change: above 0 rising
// red, below 0 falling green, 0 unchanged grey. A live price that moved flashes behind the right
// figure (`flashDirection`, each time `flashSerial` moves on).
// An order's row (`side` 1 buy, 0 sell) leads with its side in red or green, marks the player's own
// (`own`), gives the second line the whole width but the time it was placed (Time), and adds a line
// for what of it traded (Progress) and what a tap does (Hint) when it has them; Side and Own are the
// tags' names. A ranked row (`place` from 1) leads with its place, the first three in vermilion.
// Rows have few items: a list makes up to 99 of them in one frame.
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
    property int side: -1
    property bool own: false
    property string timeText
    property string progressText
    property string hintText
    property int place: 0
    property color background: Theme.card
    property int backgroundRadius: 0
    readonly property color trendColor: root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
    readonly property bool order: side >= 0
    readonly property color sideColor: side === 1 ? Theme.rising : Theme.falling
    readonly property bool thirdLine: progressText.length > 0 || hintText.length > 0
    // Where the texts of a row that is no order begin: after the place, when it has one.
    readonly property real textX: place > 0 ? placeLabel.x + placeLabel.width + Theme.spacingSmall : Theme.spacingLarge

    width: parent ? parent.width : 0
    height: order ? (thirdLine ? third.y + third.height : descriptionLabel.y + descriptionLabel.height) + Theme.spacing
                  : Theme.touchTarget * 1.3

    CommonButton {
        objectName: "Button"
        anchors.fill: parent

        Rectangle {
            objectName: "Background"
            anchors.fill: parent
            radius: root.backgroundRadius
            color: root.background
        }
    }

    Rectangle {
        id: sideTag
        objectName: "Side"
        visible: root.order
        x: Theme.spacingLarge
        anchors.verticalCenter: mainLabel.verticalCenter
        width: sideText.implicitWidth + Theme.spacingSmall
        height: sideText.implicitHeight + Theme.spacingSmall / 4
        radius: Theme.radius / 4
        color: root.sideColor

        Text {
            id: sideText
            anchors.centerIn: parent
            color: Theme.onPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.minText
            Loc.key: root.side === 1 ? "Common.Order.Side.1" : "Common.Order.Side.0"
        }
    }
    Text {
        id: placeLabel
        objectName: "Place"
        visible: root.place > 0
        x: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: root.place > 0 ? Theme.touchTarget * 0.75 : 0
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.minText
        color: root.place <= 3 ? Theme.primary : Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: root.place <= 3 ? Theme.title : Theme.body
        font.bold: root.place <= 3
        text: root.place
    }
    Text {
        id: mainLabel
        objectName: "Left"
        x: root.order ? sideTag.x + sideTag.width + Theme.spacingSmall / 2 : root.textX
        y: root.order ? Theme.spacing
                      : descriptionLabel.text.length > 0 ? root.height / 2 - height : (root.height - height) / 2
        width: Math.min(implicitWidth, root.width * 0.55 - (x - Theme.spacingLarge) - (root.own ? ownTag.width : 0))
        elide: Text.ElideRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
    }
    Rectangle {
        id: ownTag
        objectName: "Own"
        visible: root.own
        x: mainLabel.x + mainLabel.width + Theme.spacingSmall / 2
        anchors.verticalCenter: mainLabel.verticalCenter
        width: ownText.implicitWidth + Theme.spacingSmall
        height: ownText.implicitHeight + Theme.spacingSmall / 4
        radius: Theme.radius / 4
        color: Theme.card
        border.color: Theme.primary
        border.width: Theme.borderWidth / 1.5

        Text {
            id: ownText
            anchors.centerIn: parent
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.minText
            Loc.key: "Common.List.Order.Own"
        }
    }
    Text {
        id: descriptionLabel
        objectName: "Bottom"
        x: root.order ? Theme.spacingLarge : root.textX
        y: root.order ? mainLabel.y + mainLabel.height + Theme.spacingSmall / 3 : root.height / 2 + Theme.spacingSmall / 4
        width: root.width - x - Theme.spacingLarge - Theme.spacing - (root.order ? timeLabel.width : rightLabel.width)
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
        id: timeLabel
        objectName: "Time"
        visible: root.order
        anchors.baseline: descriptionLabel.baseline
        x: root.width - Theme.spacingLarge - width
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.timeText
    }
    Row {
        id: third
        visible: root.order && root.thirdLine
        x: Theme.spacingLarge
        y: descriptionLabel.y + descriptionLabel.height + Theme.spacingSmall / 3
        spacing: Theme.spacing

        Text {
            objectName: "Progress"
            visible: text.length > 0
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            text: root.progressText
        }
        Text {
            objectName: "Hint"
            visible: text.length > 0
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            text: root.hintText
        }
    }
    Text {
        id: rightLabel
        objectName: "Right"
        anchors.verticalCenter: root.order ? mainLabel.verticalCenter : parent.verticalCenter
        x: root.width - Theme.spacingLarge - width
        // A ranked row's figure is a short percentage; its second line takes the room.
        width: root.width * (root.place > 0 ? 0.22 : 0.35)
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: root.order ? root.sideColor : root.useTrend ? root.trendColor : Theme.ink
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
