import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// The player's shares of the word with what they cost and what they would make now, on a server with
// the market extension. StockPositionPanel fills it and sets the profit's `trend`.
Card {
    id: position
    visible: false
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
