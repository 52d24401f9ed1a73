import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// How the listed board moves today, on a server with the market extension: how many words rise,
// stay and fall (Counts, and the Bar of their shares), and a button for each list of leading words
// (Kinds: gainers, losers, turnover). MarketOverviewPanel fills it; it stays hidden on other boards.
// It is one short card, so the topics below it stay in sight.
Card {
    id: root
    visible: false
    property int rising: 0
    property int flat: 0
    property int falling: 0
    readonly property int total: rising + flat + falling
    height: kinds.y + kinds.height + Theme.spacing
    radius: Theme.radius * 2

    CaptionText {
        id: heading
        x: Theme.spacing
        y: Theme.spacing
        Loc.key: "Main.Market.Movers"
    }
    Row {
        objectName: "Counts"
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: heading.verticalCenter
        spacing: Theme.spacing

        Text {
            objectName: "Rising"
            color: Theme.rising
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
        }
        Text {
            objectName: "Flat"
            color: Theme.unchanged
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
        }
        Text {
            objectName: "Falling"
            color: Theme.falling
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
        }
    }

    // The board's breadth at a glance: each part as wide as its share of the words.
    Item {
        id: bar
        objectName: "Bar"
        x: Theme.spacing
        y: heading.y + heading.height + Theme.spacingSmall
        width: root.width - Theme.spacing * 2
        height: Theme.spacingSmall
        readonly property real gap: Theme.spacingSmall / 4
        readonly property real share: root.total > 0 ? (width - gap * 2) / root.total : 0

        Rectangle {
            id: risingPart
            width: bar.share * root.rising
            height: bar.height
            radius: height / 2 - 1
            color: Theme.rising
        }
        Rectangle {
            id: flatPart
            x: risingPart.width + bar.gap
            width: bar.share * root.flat
            height: bar.height
            radius: height / 2 - 1
            color: Theme.unchanged
        }
        Rectangle {
            x: flatPart.x + flatPart.width + bar.gap
            width: bar.share * root.falling
            height: bar.height
            radius: height / 2 - 1
            color: Theme.falling
        }
    }

    // Each opens the list of its leading words.
    Row {
        id: kinds
        objectName: "Kinds"
        x: Theme.spacing
        y: bar.y + bar.height + Theme.spacing
        width: root.width - Theme.spacing * 2
        height: Theme.touchTarget * 0.7
        spacing: Theme.spacingSmall
        readonly property real cell: (width - spacing * 2) / 3

        OutlineButton {
            objectName: "Gainers"
            width: kinds.cell
            height: kinds.height
            fontSize: Theme.caption
            accent: true
            key: "Main.Market.Movers.Gainers"
        }
        OutlineButton {
            objectName: "Losers"
            width: kinds.cell
            height: kinds.height
            fontSize: Theme.caption
            key: "Main.Market.Movers.Losers"
        }
        OutlineButton {
            objectName: "Turnover"
            width: kinds.cell
            height: kinds.height
            fontSize: Theme.caption
            key: "Main.Market.Movers.Turnover"
        }
    }
}
