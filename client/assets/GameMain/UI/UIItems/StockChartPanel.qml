pragma ComponentBehavior: Bound

import QtQuick
import QtCharts
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// The word's price chart: the day's trades as a line against the clock over the previous close, or,
// on a server with the market extension, daily candles over their volume. StockChartPanel fills the
// series, styles the axes and sets the properties below; the times under the line ("Times") and the
// dates under the candles ("Days"), each a "Mark", stand where its marks say, across each chart's
// plot; "PrevCloseLabel" names the previous close at the line's end.
Card {
    id: chartCard
    // 1 up, -1 down, 0 flat: the colour of the day's line.
    property int trend: 0
    // On a server with the market extension the chart switches between the day's trades and daily
    // candles (`daily`).
    property bool extension: false
    property bool daily: false
    // Where the candles' plot begins, as their chart laid it out; the volume below follows it.
    property real chartGutter: Theme.touchTarget
    // Each {at: 0 to 1 across the plot, text}; the plots' spans across the card, as the charts laid
    // them out.
    property var timeMarks: []
    property var dayMarks: []
    property real lineLeft: 0
    property real lineWidth: 0
    // Where the previous close runs down the line's chart, for its label.
    property real closeY: 0
    property real candleWidth: 0

    height: chartHeader.height + (chartCard.daily ? candles.height + volume.height : chart.height) + marks.height
            + Theme.spacing

    SectionHeader {
        id: chartHeader
        x: Theme.spacing
        width: parent.width - Theme.spacing * 2
        key: "Form.StockDetail.Chart"

        // 分时 / 日K: a pill with a vermilion thumb under the chosen side.
        Item {
            objectName: "Modes"
            visible: chartCard.extension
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
                x: chartCard.daily ? parent.width / 2 : 0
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
                    selected: !chartCard.daily
                }
                ModeButton {
                    objectName: "Daily"
                    key: "Form.StockDetail.Daily"
                    selected: chartCard.daily
                }
            }
        }
    }

    ChartView {
        id: chart
        objectName: "Chart"
        visible: !chartCard.daily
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

        // Axes are the chart's own; StockChartPanel gives them the theme's look.
        // The previous close, the line the price is measured against.
        LineSeries {
            name: "PrevClose"
            color: Theme.unchanged
            width: Theme.borderWidth
        }
        LineSeries {
            name: "serie1"
            color: chartCard.trend > 0 ? Theme.rising : chartCard.trend < 0 ? Theme.falling : Theme.unchanged
            width: Theme.borderWidth + 1
        }
    }


    // Daily candles over their volume; StockChartPanel gives the volume's plot the candles'
    // left edge (`chartGutter`) and width, and styles the axes.
    ChartView {
        id: candles
        objectName: "Candles"
        visible: chartCard.daily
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
        visible: chartCard.daily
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
            x: chartCard.chartGutter
            width: volume.width - x - Theme.spacingSmall / 2
            height: Theme.borderWidth / 2
            color: Theme.divider
        }
        CaptionText {
            objectName: "Caption"
            x: chartCard.chartGutter + Theme.spacingSmall / 2
            y: Theme.spacingSmall / 2
            font.pixelSize: Theme.minText
            text: ""
        }
    }

    Item {
        id: marks
        x: chart.x
        y: chartCard.daily ? volume.y + volume.height : chart.y + chart.height
        width: chart.width
        height: Theme.minText * 1.4

        Item {
            objectName: "Times"
            visible: !chartCard.daily
            anchors.fill: parent

            Repeater {
                model: chartCard.timeMarks
                CaptionText {
                    required property var modelData
                    objectName: "Mark"
                    x: Math.max(0, Math.min(marks.width - width,
                                            chartCard.lineLeft + modelData.at * chartCard.lineWidth - width / 2))
                    font.pixelSize: Theme.minText
                    text: modelData.text
                }
            }
        }
        Item {
            objectName: "Days"
            visible: chartCard.daily
            anchors.fill: parent

            Repeater {
                model: chartCard.dayMarks
                CaptionText {
                    required property var modelData
                    objectName: "Mark"
                    x: Math.max(0, Math.min(marks.width - width,
                                            chartCard.chartGutter + modelData.at * chartCard.candleWidth - width / 2))
                    font.pixelSize: Theme.minText
                    text: modelData.text
                }
            }
        }
    }

    // The previous close's figure at the line's right end, above it.
    CaptionText {
        id: prevClose
        objectName: "PrevCloseLabel"
        visible: !chartCard.daily && text.length > 0
        x: chart.x + chartCard.lineLeft + chartCard.lineWidth - width - Theme.spacingSmall / 4
        y: chart.y + chartCard.closeY - height
        font.pixelSize: Theme.minText
        color: Theme.unchanged
        text: ""
    }

    CaptionText {
        objectName: "ChartEmpty"
        anchors.horizontalCenter: chart.horizontalCenter
        y: chartHeader.height + (chartCard.height - chartHeader.height) / 2 - height / 2
        visible: false
        font.pixelSize: Theme.body
        // A word that trades has its previous close drawn: what it lacks is today's trades.
        Loc.key: chartCard.daily ? "Form.StockDetail.NoCandle"
                                 : prevClose.text.length > 0 ? "Form.StockDetail.NoTradeToday" : "Form.StockDetail.NoPrice"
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
