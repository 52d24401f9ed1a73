import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// A subscription for a word in one of its issue phases: the word, the price per share, the amount
// and the hint with what remains and what it costs. ClaimForm fills the texts.
DrawingLayer {
    sortingOrder: 0

    DialogCard {
        id: dialog

        Row {
            spacing: Theme.spacingSmall
            height: Theme.touchTarget * 0.6

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: side.implicitWidth + Theme.spacingSmall * 2
                height: side.implicitHeight + Theme.spacingSmall / 2
                radius: Theme.radius / 2
                color: Theme.primary

                Text {
                    id: side
                    anchors.centerIn: parent
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption
                    Loc.key: "Form.Claim.Side"
                }
            }
            TitleText {
                objectName: "StockName"
                anchors.verticalCenter: parent.verticalCenter
                width: dialog.contentWidth - x - Theme.touchTarget
                elide: Text.ElideRight
                text: ""
            }
        }

        Item {
            objectName: "PriceRow"
            width: parent.width
            height: price.height

            CaptionText {
                anchors.baseline: price.baseline
                Loc.key: "Form.Claim.PriceLabel"
            }
            Text {
                id: price
                objectName: "Price"
                anchors.right: unit.left
                anchors.rightMargin: Theme.spacingSmall / 2
                color: Theme.currency
                font.family: Theme.fontFamily
                font.pixelSize: Theme.display
                text: ""
            }
            CaptionText {
                id: unit
                anchors.right: parent.right
                anchors.baseline: price.baseline
                Loc.key: "Common.CurrencyName"
            }
        }

        CaptionText {
            color: Theme.ink
            Loc.key: "Form.Claim.AmountLabel"
        }
        InputField {
            objectName: "AmountInput"
            width: parent.width
            maximumLength: 12
            inputMethodHints: Qt.ImhDigitsOnly
            placeholderKey: "Form.Claim.AmountPlaceholder"
        }

        Rectangle {
            width: parent.width
            height: hint.implicitHeight + Theme.spacing * 2
            radius: Theme.radius
            color: Theme.background

            BodyText {
                id: hint
                objectName: "Hint"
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
            key: "Form.Claim.Confirm"
        }
    }
}
