import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// Both sides of the word's book around the spread, each level a row of UIItems/OrderBookRow.
// OrderBookPanel fills it.
Card {
    id: book
    height: bookHeader.height + sell.height + spread.height + buy.height + Theme.spacing

    SectionHeader {
        id: bookHeader
        x: Theme.spacing
        width: parent.width - Theme.spacing * 2
        key: "Form.StockDetail.Book"

        CaptionText {
            Loc.key: "Form.StockDetail.BookColumns"
        }
    }

    // Best ask at the bottom, next to the spread; best bid at the top of its side.
    Column {
        id: sell
        objectName: "Sell"
        x: Theme.spacing
        y: bookHeader.height
        width: parent.width - Theme.spacing * 2
    }

    Item {
        id: spread
        objectName: "Spread"
        x: Theme.spacing
        y: sell.y + sell.height
        width: parent.width - Theme.spacing * 2
        height: Theme.touchTarget * 0.6

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / 2 - spreadText.width / 2 - Theme.spacingSmall
            height: 2
            color: Theme.divider
        }
        CaptionText {
            id: spreadText
            objectName: "Text"
            anchors.centerIn: parent
            font.pixelSize: Theme.minText
            text: ""
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            width: parent.width / 2 - spreadText.width / 2 - Theme.spacingSmall
            height: 2
            color: Theme.divider
        }
    }

    Column {
        id: buy
        objectName: "Buy"
        x: Theme.spacing
        y: spread.y + spread.height
        width: parent.width - Theme.spacing * 2
    }
}
