import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// How the listed board moves today, on a server with the market extension: how many words rise,
// stay and fall (Counts, and the Bar of their shares), and the leading words of one kind (Kinds,
// `current` 0 gainers, 1 losers, 2 turnover) as rows of the common list. MarketOverviewPanel fills
// it; it stays hidden on other boards.
Card {
    id: root
    visible: false
    property int rising: 0
    property int flat: 0
    property int falling: 0
    readonly property int total: rising + flat + falling
    height: list.y + list.height + Theme.spacingSmall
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

    Rectangle {
        x: kinds.x
        anchors.verticalCenter: kinds.verticalCenter
        width: kinds.width
        height: kinds.height * 0.7
        radius: height / 2 - 1
        color: Theme.background
        border.color: Theme.divider
        border.width: Theme.borderWidth
    }
    Row {
        id: kinds
        objectName: "Kinds"
        property int current: 0
        x: Theme.spacing
        y: bar.y + bar.height + Theme.spacingSmall
        width: root.width - Theme.spacing * 2
        height: Theme.touchTarget

        SegmentButton {
            objectName: "Gainers"
            width: kinds.width / 3
            height: kinds.height
            key: "Main.Market.Movers.Gainers"
            selected: kinds.current === 0
        }
        SegmentButton {
            objectName: "Losers"
            width: kinds.width / 3
            height: kinds.height
            key: "Main.Market.Movers.Losers"
            selected: kinds.current === 1
        }
        SegmentButton {
            objectName: "Turnover"
            width: kinds.width / 3
            height: kinds.height
            key: "Main.Market.Movers.Turnover"
            selected: kinds.current === 2
        }
    }

    // As tall as its rows: the tab's page scrolls, not the list.
    ListView {
        id: list
        objectName: "List"
        y: kinds.y + kinds.height
        width: root.width
        height: count * Theme.touchTarget * 1.3
        interactive: false
        delegate: CommonListItem {}
    }
}
