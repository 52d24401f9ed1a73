import QtQuick
import Zishi.Ui 1.0

// The card of an order form: the side and the word, its price and limits, the price and amount
// inputs, the hint with the order's figures and the confirm button, all in the side's colour (buying
// red, selling green), in the dialog frame. Named parts under Card: StockName, StockHint, PriceInput,
// AmountInput, OrderHint, ConfirmButton, CloseButton.
DialogCard {
    id: root
    property bool buy: true
    readonly property color tone: buy ? Theme.rising : Theme.falling

    Row {
        spacing: Theme.spacingSmall
        height: Theme.touchTarget * 0.6

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: side.implicitWidth + Theme.spacingSmall * 2
            height: side.implicitHeight + Theme.spacingSmall / 2
            radius: Theme.radius / 2
            color: root.tone

            Text {
                id: side
                anchors.centerIn: parent
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                Loc.key: root.buy ? "Form.BuyOrder.Side" : "Form.SellOrder.Side"
            }
        }
        TitleText {
            objectName: "StockName"
            anchors.verticalCenter: parent.verticalCenter
            width: root.contentWidth - x - Theme.touchTarget
            elide: Text.ElideRight
            text: ""
        }
    }

    CaptionText {
        objectName: "StockHint"
        width: parent.width
        wrapMode: Text.Wrap
        text: ""
    }

    CaptionText {
        color: Theme.ink
        Loc.key: "Form.CreateOrder.PriceLabel"
    }
    InputField {
        objectName: "PriceInput"
        width: parent.width
        maximumLength: 16
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        placeholderKey: root.buy ? "Form.BuyOrder.PricePlaceholder" : "Form.SellOrder.PricePlaceholder"
    }

    CaptionText {
        color: Theme.ink
        Loc.key: "Form.CreateOrder.AmountLabel"
    }
    InputField {
        objectName: "AmountInput"
        width: parent.width
        maximumLength: 12
        inputMethodHints: Qt.ImhDigitsOnly
        placeholderKey: root.buy ? "Form.BuyOrder.AmountPlaceholder" : "Form.SellOrder.AmountPlaceholder"
    }

    Rectangle {
        width: parent.width
        height: hint.implicitHeight + Theme.spacing * 2
        radius: Theme.radius
        color: Theme.background

        BodyText {
            id: hint
            objectName: "OrderHint"
            x: Theme.spacing
            y: Theme.spacing
            width: parent.width - Theme.spacing * 2
            wrapMode: Text.Wrap
            font.pixelSize: Theme.caption
            lineHeight: 1.25
            text: ""
        }
    }

    PrimaryButton {
        objectName: "ConfirmButton"
        width: parent.width
        tone: root.tone
        key: root.buy ? "Form.BuyOrder.Confirm" : "Form.SellOrder.Confirm"
    }
}
