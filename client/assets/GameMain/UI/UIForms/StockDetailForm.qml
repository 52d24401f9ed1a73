import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

// One word on a full screen: the top bar (back, refresh, watch), the word's panels one under the
// other, each a card of UIItems driven by a panel of its own (header, quote, the player's position,
// chart, book), and the bar of trading actions, which StockDetailForm handles.
DrawingLayer {
    id: root
    sortingOrder: 0

    Rectangle {
        objectName: "Background"
        anchors.fill: parent
        color: Theme.background

        // Nothing under the screen reacts while it is shown.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    Item {
        id: top
        objectName: "Top"
        width: parent.width
        height: Theme.touchTarget

        BackButton {
            objectName: "1"
            anchors.verticalCenter: parent.verticalCenter
            x: Theme.spacingSmall / 2
        }

        TitleText {
            objectName: "Title"
            anchors.centerIn: parent
            font.bold: false
            Loc.key: "Form.StockDetail.Title"
        }

        OutlineButton {
            id: refresh
            objectName: "Refresh"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: watch.left
            anchors.rightMargin: Theme.spacingSmall / 2
            width: Theme.touchTarget * 1.3
            height: Theme.touchTarget * 0.7
            fontSize: Theme.caption
            key: "Form.StockDetail.Refresh"
        }

        OutlineButton {
            id: watch
            objectName: "Watch"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            width: Theme.touchTarget * 1.6
            height: Theme.touchTarget * 0.7
            accent: true
            fontSize: Theme.caption
            key: "Form.StockDetail.Watch"
        }
    }

    Flickable {
        objectName: "Scroll"
        y: top.height
        width: parent.width
        height: parent.height - top.height - bottom.height
        contentHeight: content.height + Theme.spacingLarge
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            objectName: "Content"
            x: Theme.spacing
            width: parent.width - Theme.spacing * 2
            spacing: Theme.spacing

            StockHeaderPanel {
                objectName: "Header"
                width: parent.width
            }
            StockQuotePanel {
                objectName: "Quote"
                width: parent.width
            }
            StockPositionPanel {
                objectName: "Position"
                width: parent.width
            }
            StockChartPanel {
                objectName: "ChartCard"
                width: parent.width
            }
            OrderBookPanel {
                objectName: "Book"
                width: parent.width
            }
        }
    }

    Rectangle {
        id: bottom
        objectName: "Bottom"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.bottomBar
        color: Theme.card

        Rectangle {
            width: parent.width
            height: 2
            color: Theme.divider
        }

        Row {
            id: actions
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            readonly property real cell: (root.width - Theme.spacing * 2 - spacing * 3) / 4

            PrimaryButton {
                objectName: "1"
                width: actions.cell
                tone: Theme.rising
                key: "Form.StockDetail.Buy"
            }
            PrimaryButton {
                objectName: "2"
                width: actions.cell
                tone: Theme.falling
                key: "Form.StockDetail.Sell"
            }
            OutlineButton {
                objectName: "3"
                width: actions.cell
                key: "Form.StockDetail.Orders"
            }
            OutlineButton {
                objectName: "4"
                width: actions.cell
                accent: true
                key: "Form.StockDetail.Claim"
            }
        }
    }
}
