import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// The word's price and change, how far a running issue has come, and its seven figures as rows of
// UIItems/AttributeRow. StockQuotePanel fills it and sets `trend`; a live change of the price
// flashes behind it (`flashDirection`, `flashSerial`).
Card {
    id: quote
    // 1 up, -1 down, 0 flat against the previous close: the colour of the price and the change.
    property int trend: 0
    property int flashDirection: 0
    property int flashSerial: 0

    height: priceRow.height + attributes.height + Theme.spacingLarge * 2 + Theme.spacing

    Item {
        id: priceRow
        x: Theme.spacing
        y: Theme.spacing
        width: quote.width - Theme.spacing * 2
        height: priceLabel.height + price.height

        CaptionText {
            id: priceLabel
            Loc.key: "Form.StockDetail.PriceLabel"
        }
        PriceFlash {
            objectName: "PriceFlash"
            x: -Theme.spacingSmall / 2
            y: price.y
            width: price.width + Theme.spacingSmall
            height: price.height
            direction: quote.flashDirection
            serial: quote.flashSerial
        }
        Text {
            id: price
            objectName: "Price"
            y: priceLabel.height
            color: quote.trend > 0 ? Theme.rising : quote.trend < 0 ? Theme.falling : Theme.unchanged
            font.family: Theme.fontFamily
            font.pixelSize: Theme.display * 1.5
            font.bold: true
            text: ""
        }
        Text {
            objectName: "Change"
            anchors.left: price.right
            anchors.leftMargin: Theme.spacing
            anchors.baseline: price.baseline
            color: price.color
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            font.bold: true
            text: ""
        }
    }

    // While shares are subscribed: how far the issue has come.
    Item {
        id: progress
        objectName: "Progress"
        property real fraction: 0
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        y: priceRow.y + priceRow.height - height - Theme.spacingSmall / 2
        width: parent.width * 0.45
        height: progressText.height + Theme.spacingSmall / 2 + bar.height
        visible: false

        CaptionText {
            id: progressText
            objectName: "Text"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            text: ""
        }
        Rectangle {
            id: bar
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.spacingSmall / 2
            radius: height / 2
            color: Theme.divider

            Rectangle {
                width: Math.max(height, parent.width * Math.max(0, Math.min(1, progress.fraction)))
                height: parent.height
                radius: height / 2
                color: Theme.primary
            }
        }
    }

    Rectangle {
        x: Theme.spacing
        y: priceRow.y + priceRow.height + Theme.spacing / 2
        width: quote.width - Theme.spacing * 2
        height: 2
        color: Theme.divider
    }

    Grid {
        id: attributes
        objectName: "Attributes"
        x: Theme.spacing
        y: priceRow.y + priceRow.height + Theme.spacing
        width: quote.width - Theme.spacing * 2
        columns: 2
        rowSpacing: Theme.spacingSmall / 2
    }
}
