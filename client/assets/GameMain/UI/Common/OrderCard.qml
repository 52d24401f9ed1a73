import QtQuick
import Zishi.Ui 1.0

// The order ticket of a word, in the side's colour (buying red, selling green), in the dialog frame
// made wider for it: the side and the word, its price and limits; beside each other the inputs and
// the word's five levels a side; below them the order's figures, that it holds for the game day
// only, and the confirm button. Named parts under Card: StockName, StockHint, PriceDown, PriceInput,
// PriceUp, AmountInput, MostLine, Quarter, Half, All, Warning (shown with a text: the refusal the
// ticket sees), Levels/Sell, Levels/Last, Levels/Buy (copies of UIItems/TicketLevel), OrderHint,
// Validity, ConfirmButton, CloseButton.
DialogCard {
    id: root
    property bool buy: true
    readonly property color tone: buy ? Theme.rising : Theme.falling
    readonly property real levelsWidth: Theme.touchTarget * 2.5

    cardWidth: Theme.designWidth - Theme.spacing * 2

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
            font.letterSpacing: Theme.nameSpacing
            text: ""
        }
    }

    CaptionText {
        objectName: "StockHint"
        width: parent.width
        wrapMode: Text.Wrap
        text: ""
    }

    Item {
        width: parent.width
        height: Math.max(inputs.implicitHeight, levels.height)

        Column {
            id: inputs
            width: parent.width - root.levelsWidth - Theme.spacing
            spacing: Theme.spacingSmall

            CaptionText {
                color: Theme.ink
                Loc.key: "Form.CreateOrder.PriceLabel"
            }
            // The price steps a thousandth at a time, inside the day's limits.
            Item {
                width: parent.width
                height: Theme.touchTarget

                OutlineButton {
                    id: down
                    objectName: "PriceDown"
                    width: Theme.touchTarget
                    height: parent.height
                    text: "−"
                    fontSize: Theme.title
                }
                InputField {
                    objectName: "PriceInput"
                    x: down.width + Theme.spacingSmall / 2
                    width: parent.width - (down.width + Theme.spacingSmall / 2) * 2
                    height: parent.height
                    horizontalAlignment: TextInput.AlignHCenter
                    maximumLength: 16
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    placeholderKey: root.buy ? "Form.BuyOrder.PricePlaceholder" : "Form.SellOrder.PricePlaceholder"
                }
                OutlineButton {
                    objectName: "PriceUp"
                    anchors.right: parent.right
                    width: Theme.touchTarget
                    height: parent.height
                    text: "+"
                    fontSize: Theme.title
                }
            }

            Item {
                width: parent.width
                height: amountLabel.height + Theme.spacingSmall

                CaptionText {
                    id: amountLabel
                    anchors.bottom: parent.bottom
                    color: Theme.ink
                    Loc.key: "Form.CreateOrder.AmountLabel"
                }
                // How much the player can buy with the balance, or sell of the free shares.
                CaptionText {
                    objectName: "MostLine"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    color: root.tone
                    text: ""
                }
            }
            InputField {
                objectName: "AmountInput"
                width: parent.width
                maximumLength: 12
                inputMethodHints: Qt.ImhDigitsOnly
                placeholderKey: root.buy ? "Form.BuyOrder.AmountPlaceholder" : "Form.SellOrder.AmountPlaceholder"
            }
            Row {
                id: quick
                width: parent.width
                spacing: Theme.spacingSmall
                readonly property real cell: (width - spacing * 2) / 3

                OutlineButton {
                    objectName: "Quarter"
                    width: quick.cell
                    height: Theme.touchTarget * 0.7
                    fontSize: Theme.caption
                    key: "Form.CreateOrder.Quarter"
                }
                OutlineButton {
                    objectName: "Half"
                    width: quick.cell
                    height: Theme.touchTarget * 0.7
                    fontSize: Theme.caption
                    key: "Form.CreateOrder.Half"
                }
                OutlineButton {
                    objectName: "All"
                    width: quick.cell
                    height: Theme.touchTarget * 0.7
                    fontSize: Theme.caption
                    key: "Form.CreateOrder.All"
                }
            }
            // Why the ticket, as it stands, would be refused: outside the day's limits, or more
            // than the player has.
            Text {
                objectName: "Warning"
                visible: text.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                text: ""
            }
        }

        // The word's book beside the inputs: asks above the last price, bids below; a tap on a
        // level takes its price.
        Rectangle {
            id: levels
            objectName: "Levels"
            anchors.right: parent.right
            width: root.levelsWidth
            height: levelColumn.implicitHeight + Theme.spacingSmall * 2
            radius: Theme.radius
            color: Theme.background

            Column {
                id: levelColumn
                x: Theme.spacingSmall
                y: Theme.spacingSmall
                width: parent.width - Theme.spacingSmall * 2

                Column {
                    objectName: "Sell"
                    width: parent.width
                }
                Item {
                    width: parent.width
                    height: Theme.touchTarget * 0.45

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: Theme.dividerWidth
                        color: Theme.divider
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: last.implicitWidth + Theme.spacingSmall
                        height: parent.height
                        color: Theme.background
                    }
                    Text {
                        id: last
                        objectName: "Last"
                        anchors.centerIn: parent
                        color: Theme.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption
                        text: ""
                    }
                }
                Column {
                    objectName: "Buy"
                    width: parent.width
                }
            }
        }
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

    // An order lives for the game day it is placed in; what is left of it then expires.
    CaptionText {
        objectName: "Validity"
        width: parent.width
        wrapMode: Text.Wrap
        lineHeight: 1.2
        Loc.key: root.buy ? "Form.BuyOrder.Validity" : "Form.SellOrder.Validity"
    }

    PrimaryButton {
        objectName: "ConfirmButton"
        width: parent.width
        tone: root.tone
        key: root.buy ? "Form.BuyOrder.Confirm" : "Form.SellOrder.Confirm"
    }
}
