import QtQuick
import Zishi.Ui 1.0
import "../Common"

// One word of the stock tab, made by the tab's view for the rows on screen from MainStockTab's
// model: name and status on the left, price, change and market value in the columns the tab's
// captions name; `trend` colours the change. A word the player created gets the OwnerBackground: a
// vermilion wash, a bar at its edge and a seal. With `showCost` (a held word on a server that knows
// costs) the row is the player's position: the shares held go before the status, the value is
// theirs, and each figure gets a second line: the average cost under the price, the profit's
// percentage under the change and the profit under the value, coloured by `profitTrend`.
Item {
    id: root
    required property int index
    // The word the row stands for, which a tap opens.
    required property int stockId
    required property string nameText
    required property string statusText
    required property string priceText
    required property string changeText
    required property string valueText
    required property int trend
    required property bool owned
    required property bool showCost
    required property string amountText
    required property string costText
    required property string profitText
    required property string profitPercentText
    required property int profitTrend
    // Every row of a list with cost lines has their room, so all its rows are of one height.
    required property bool tall
    // A live price that moved flashes that way, once each time the serial moves on.
    required property int flashDirection
    required property int flashSerial
    readonly property color profitColor: profitTrend > 0 ? Theme.rising : profitTrend < 0 ? Theme.falling : Theme.unchanged
    // The middle of the first line: the row's middle, or above it when a second line follows.
    readonly property real firstLine: showCost ? height * 0.38 : height / 2
    readonly property real secondLine: height * 0.74

    objectName: "MyStockListItem(Clone)"
    width: ListView.view ? ListView.view.width : 0
    height: Theme.touchTarget * (tall ? 1.5 : 1.3)

    CommonButton {
        objectName: "Button"
        anchors.fill: parent

        Rectangle {
            objectName: "Background"
            anchors.fill: parent
            color: Theme.card
        }
        Item {
            objectName: "OwnerBackground"
            anchors.fill: parent
            visible: root.owned

            Rectangle {
                anchors.fill: parent
                color: Theme.primary
                opacity: 0.06
            }
            Rectangle {
                width: Theme.borderWidth * 2
                height: parent.height
                color: Theme.primary
            }
        }
    }

    Text {
        id: name
        objectName: "Name"
        x: Theme.spacing
        y: root.showCost ? root.firstLine - height / 2 : root.height / 2 - height
        width: root.width * 0.34
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        // MyStockListItem writes `nameText` here, cut to the column when it does not fit.
        text: ""
    }
    Row {
        x: Theme.spacing
        y: root.showCost ? root.secondLine - height / 2 : root.height / 2 + Theme.spacingSmall / 4
        spacing: Theme.spacingSmall / 2

        Rectangle {
            objectName: "OwnerSeal"
            visible: root.owned
            width: ownerSealText.implicitWidth + Theme.spacingSmall / 2
            height: ownerSealText.implicitHeight
            radius: Theme.radius / 4
            color: Theme.primary

            Text {
                id: ownerSealText
                anchors.centerIn: parent
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.minText * 0.85
                Loc.key: "Main.Stock.Owned"
            }
        }
        Text {
            objectName: "Amount"
            visible: root.showCost
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.minText
            text: root.amountText
        }
        Text {
            objectName: "Status"
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.minText
            text: root.statusText
        }
    }
    PriceFlash {
        y: root.firstLine - height / 2
        x: root.width * 0.58 - width + Theme.spacingSmall / 2
        width: Math.min(price.contentWidth, root.width * 0.19) + Theme.spacingSmall
        height: price.height
        direction: root.flashDirection
        serial: root.flashSerial
    }
    Text {
        id: price
        objectName: "Price"
        y: root.firstLine - height / 2
        x: root.width * 0.58 - width
        width: root.width * 0.19
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        font.bold: true
        text: root.priceText
    }
    Rectangle {
        y: root.firstLine - height / 2
        x: root.width * 0.79 - width
        width: Math.min(change.implicitWidth, root.width * 0.18) + Theme.spacingSmall
        height: change.implicitHeight + Theme.spacingSmall / 2
        radius: Theme.radius / 2
        color: root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged

        Text {
            id: change
            objectName: "Change"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width * 0.18)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideLeft
            color: Theme.onPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            font.bold: true
            text: root.changeText
        }
    }
    Text {
        objectName: "Value"
        y: root.firstLine - height / 2
        x: root.width - Theme.spacing - width
        width: root.width * 0.17
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.valueText
    }

    Text {
        objectName: "Cost"
        visible: root.showCost
        y: root.secondLine - height / 2
        x: root.width * 0.58 - width
        width: root.width * 0.19
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.costText
    }
    Text {
        objectName: "ProfitPercent"
        visible: root.showCost
        y: root.secondLine - height / 2
        x: root.width * 0.79 - width
        width: root.width * 0.19
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: root.profitColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.profitPercentText
    }
    Text {
        objectName: "Profit"
        visible: root.showCost
        y: root.secondLine - height / 2
        x: root.width - Theme.spacing - width
        width: root.width * 0.19
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: root.profitColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.profitText
    }

    // As thick as a border, so it survives the scaling of small screens.
    Rectangle {
        anchors.bottom: parent.bottom
        x: Theme.spacing
        width: root.width - Theme.spacing * 2
        height: Theme.borderWidth
        color: Theme.divider
    }
}
