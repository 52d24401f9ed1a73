import QtQuick
import QtCharts
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// One word on a full screen: its seal or picture, name, code and description, the quote with the
// seven figures, the price chart, both sides of the book, and the bar of trading actions.
// StockDetailForm fills every text and sets `trend` (1 up, -1 down, 0 flat against the previous
// close), which colours the price, the change and the chart line. On a server with the market
// extension (`extension`) the player's position in the word shows under the quote, and the chart
// switches between the day's trades and daily candles (`daily`).
DrawingLayer {
    id: root
    sortingOrder: 0
    property int trend: 0
    property bool extension: false
    property bool daily: false
    // Where the candles' plot begins, as their chart laid it out; the volume below follows it.
    property real chartGutter: Theme.touchTarget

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

            Card {
                id: header
                objectName: "Header"
                width: parent.width
                height: Math.max(icon.height, nameColumn.height) + description.height + Theme.spacingLarge * 2 + Theme.spacing

                CommonButton {
                    id: icon
                    objectName: "Icon"
                    x: Theme.spacing
                    y: Theme.spacing
                    width: Theme.touchTarget * 1.5
                    height: width

                    // The seal stands in while the word has no picture of its own.
                    Rectangle {
                        anchors.fill: parent
                        radius: Theme.radius
                        color: Theme.primary
                    }
                    Text {
                        objectName: "Glyph"
                        // Hidden once the word's own picture is shown.
                        visible: avatar.status !== Image.Ready
                        anchors.centerIn: parent
                        width: parent.width - Theme.spacingSmall
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Theme.minText
                        color: Theme.onPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.display * 1.4
                        text: ""
                    }
                    Image {
                        id: avatar
                        objectName: "Image"
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        mipmap: true
                        asynchronous: false
                    }
                    Rectangle {
                        anchors.fill: parent
                        // Square around a picture, whose corners are square too.
                        radius: avatar.status === Image.Ready ? 0 : Theme.radius
                        color: "transparent"
                        border.color: Theme.divider
                        border.width: Theme.borderWidth
                    }
                }

                Column {
                    id: nameColumn
                    x: icon.x + icon.width + Theme.spacing
                    y: Theme.spacing
                    width: header.width - x - (manage.visible ? manage.width + Theme.spacing : 0) - Theme.spacing
                    spacing: Theme.spacingSmall / 2

                    Text {
                        objectName: "Name"
                        width: parent.width
                        elide: Text.ElideRight
                        color: Theme.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.display
                        font.letterSpacing: Theme.spacingSmall / 4
                        text: ""
                    }
                    CaptionText {
                        objectName: "Code"
                        width: parent.width
                        elide: Text.ElideRight
                        text: ""
                    }
                    CaptionText {
                        objectName: "Status"
                        width: parent.width
                        elide: Text.ElideRight
                        color: Theme.currency
                        text: ""
                    }
                }

                OutlineButton {
                    id: manage
                    objectName: "Manage"
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing
                    y: Theme.spacing
                    width: Theme.touchTarget * 1.3
                    height: Theme.touchTarget * 0.7
                    fontSize: Theme.caption
                    key: "Form.StockDetail.Manage"
                }

                BodyText {
                    id: description
                    objectName: "Description"
                    x: Theme.spacing
                    y: Math.max(icon.y + icon.height, nameColumn.y + nameColumn.height) + Theme.spacing
                    width: header.width - Theme.spacing * 2
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    color: Theme.secondary
                    font.pixelSize: Theme.caption
                    lineHeight: 1.2
                    text: ""
                }
            }

            Card {
                id: quote
                objectName: "Quote"
                width: parent.width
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
                    Text {
                        id: price
                        objectName: "Price"
                        y: priceLabel.height
                        color: root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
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

            // The player's shares of the word with what they cost and what they would make now.
            Card {
                id: position
                objectName: "Position"
                visible: false
                width: parent.width
                height: positionRow.height + Theme.spacing * 2

                Row {
                    id: positionRow
                    objectName: "Row"
                    x: Theme.spacing
                    y: Theme.spacing
                    width: parent.width - Theme.spacing * 2
                    spacing: Theme.spacingSmall
                    readonly property real cell: (width - spacing * 3) / 4

                    Figure {
                        objectName: "Amount"
                        width: positionRow.cell
                        key: "Form.StockDetail.Position.Amount"
                        valueSize: Theme.body
                    }
                    Figure {
                        objectName: "Cost"
                        width: positionRow.cell
                        key: "Form.StockDetail.Position.Cost"
                        valueSize: Theme.body
                    }
                    Figure {
                        id: positionProfit
                        objectName: "Profit"
                        width: positionRow.cell
                        key: "Form.StockDetail.Position.Profit"
                        valueSize: Theme.body
                        useTrend: true
                    }
                    Figure {
                        objectName: "ProfitPercent"
                        width: positionRow.cell
                        key: "Form.StockDetail.Position.ProfitPercent"
                        valueSize: Theme.body
                        useTrend: true
                        trend: positionProfit.trend
                        alignment: Text.AlignRight
                    }
                }
            }

            Card {
                id: chartCard
                objectName: "ChartCard"
                width: parent.width
                height: chartHeader.height + (root.daily ? candles.height + volume.height : chart.height) + Theme.spacing

                SectionHeader {
                    id: chartHeader
                    x: Theme.spacing
                    width: parent.width - Theme.spacing * 2
                    key: "Form.StockDetail.Chart"

                    // 分时 / 日K: a pill with a vermilion thumb under the chosen side.
                    Item {
                        objectName: "Modes"
                        visible: root.extension
                        width: modes.width
                        height: Theme.touchTarget * 0.6

                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: Theme.card
                            border.color: Theme.primary
                            border.width: Theme.borderWidth / 1.5
                        }
                        Rectangle {
                            x: root.daily ? parent.width / 2 : 0
                            width: parent.width / 2
                            height: parent.height
                            radius: height / 2
                            color: Theme.primary
                        }
                        Row {
                            id: modes
                            height: parent.height

                            ModeButton {
                                objectName: "Intraday"
                                key: "Form.StockDetail.Intraday"
                                selected: !root.daily
                            }
                            ModeButton {
                                objectName: "Daily"
                                key: "Form.StockDetail.Daily"
                                selected: root.daily
                            }
                        }
                    }
                }

                ChartView {
                    id: chart
                    objectName: "Chart"
                    visible: !root.daily
                    x: Theme.spacingSmall / 2
                    y: chartHeader.height
                    width: parent.width - Theme.spacingSmall
                    height: Theme.touchTarget * 3.4
                    // Smoothing a 240-point stroke on the software back end costs about three frames per
                    // refresh; at phone density the thick line reads clean without it.
                    antialiasing: false
                    legend.visible: false
                    backgroundColor: Theme.card
                    plotAreaColor: Theme.card
                    backgroundRoundness: 0
                    dropShadowEnabled: false
                    animationOptions: ChartView.NoAnimation
                    margins.top: Theme.spacingSmall / 2
                    margins.bottom: 0
                    margins.left: 0
                    margins.right: Theme.spacingSmall / 2

                    // Axes are the chart's own; StockDetailForm gives them the theme's look.
                    // The previous close, the line the price is measured against.
                    LineSeries {
                        name: "PrevClose"
                        color: Theme.unchanged
                        width: Theme.borderWidth - 1
                    }
                    LineSeries {
                        name: "serie1"
                        color: root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
                        width: Theme.borderWidth + 1
                    }
                }


                // Daily candles over their volume; StockDetailForm gives the volume's plot the candles'
                // left edge (`chartGutter`) and width, and styles the axes.
                ChartView {
                    id: candles
                    objectName: "Candles"
                    visible: root.daily
                    x: Theme.spacingSmall / 2
                    y: chartHeader.height
                    width: parent.width - Theme.spacingSmall
                    height: Theme.touchTarget * 2.8
                    antialiasing: false
                    legend.visible: false
                    backgroundColor: Theme.card
                    plotAreaColor: Theme.card
                    backgroundRoundness: 0
                    dropShadowEnabled: false
                    animationOptions: ChartView.NoAnimation
                    margins.top: Theme.spacingSmall / 2
                    margins.bottom: 0
                    margins.left: 0
                    margins.right: Theme.spacingSmall / 2

                    CandlestickSeries {
                        name: "candles"
                        increasingColor: Theme.rising
                        decreasingColor: Theme.falling
                        // The outline in the body's colour keeps a day that closed at its open a line.
                        bodyOutlineVisible: true
                        capsVisible: false
                        bodyWidth: 0.6
                    }
                }
                ChartView {
                    id: volume
                    objectName: "Volume"
                    visible: root.daily
                    x: candles.x
                    y: candles.y + candles.height
                    width: candles.width
                    height: Theme.touchTarget * 1.0
                    antialiasing: false
                    legend.visible: false
                    backgroundColor: Theme.card
                    plotAreaColor: Theme.card
                    backgroundRoundness: 0
                    dropShadowEnabled: false
                    animationOptions: ChartView.NoAnimation

                    StackedBarSeries {
                        name: "volume"
                        barWidth: 0.6
                        BarSet {
                            label: "rising"
                            color: Theme.rising
                            borderColor: Theme.rising
                        }
                        BarSet {
                            label: "falling"
                            color: Theme.falling
                            borderColor: Theme.falling
                        }
                    }

                    Rectangle {
                        x: root.chartGutter
                        width: volume.width - x - Theme.spacingSmall / 2
                        height: Theme.borderWidth / 2
                        color: Theme.divider
                    }
                    CaptionText {
                        objectName: "Caption"
                        x: root.chartGutter + Theme.spacingSmall / 2
                        y: Theme.spacingSmall / 2
                        font.pixelSize: Theme.minText
                        text: ""
                    }
                }

                CaptionText {
                    objectName: "ChartEmpty"
                    anchors.horizontalCenter: chart.horizontalCenter
                    y: chartHeader.height + (chartCard.height - chartHeader.height) / 2 - height / 2
                    visible: false
                    font.pixelSize: Theme.body
                    Loc.key: root.daily ? "Form.StockDetail.NoCandle" : "Form.StockDetail.NoPrice"
                }
            }

            Card {
                id: book
                objectName: "Book"
                width: parent.width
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

    // One side of the chart's mode switch; the thumb under it shows which one is chosen.
    component ModeButton: CommonButton {
        id: mode
        property string key
        property bool selected: false

        width: Theme.touchTarget * 0.9
        height: parent ? parent.height : 0

        Text {
            objectName: "Label"
            anchors.centerIn: parent
            color: mode.selected ? Theme.onPrimary : Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            Loc.key: mode.key
        }
    }
}
