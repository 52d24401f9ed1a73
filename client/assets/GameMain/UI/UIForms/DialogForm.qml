import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// The standard dialog: a dimmed backdrop that swallows every touch, a centred card with the title,
// the message and one button row per mode. Labels hold dictionary keys; DialogForm writes the texts.
DrawingLayer {
    id: root
    sortingOrder: 0

    Backdrop {}

    // A soft shadow in three widening layers.
    Rectangle {
        x: card.x - 2
        y: card.y + Theme.spacingSmall / 3 + 2
        width: card.width + 4
        height: card.height + 4
        radius: Theme.radius * 2 + 2
        color: Theme.shadow
        opacity: 0.55
    }
    Rectangle {
        x: card.x - 4
        y: card.y + Theme.spacingSmall / 3
        width: card.width + 8
        height: card.height + 8
        radius: Theme.radius * 2 + 4
        color: Theme.shadow
        opacity: 0.4
    }
    Rectangle {
        x: card.x - 6
        y: card.y + Theme.spacingSmall / 3 - 2
        width: card.width + 12
        height: card.height + 12
        radius: Theme.radius * 2 + 6
        color: Theme.shadow
        opacity: 0.25
    }

    Rectangle {
        id: card
        objectName: "Card"
        width: Theme.dialogWidth
        // Whole, even sizes keep the card and its rows on whole pixels: rounded shapes drawn by the
        // software back end show seams where they sit between two.
        height: Math.ceil(content.implicitHeight / 2) * 2 + Theme.spacingLarge * 2
        anchors.centerIn: parent
        radius: Theme.radius * 2
        color: Theme.card

        Column {
            id: content
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: parent.width - Theme.spacingLarge * 2
            spacing: Theme.spacing

            Text {
                objectName: "Title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.ink
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title
                font.letterSpacing: Theme.headingSpacing
                height: Math.ceil(implicitHeight)
                visible: text.length > 0
                text: ""
            }

            Text {
                objectName: "Message"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.25
                height: Math.ceil(implicitHeight)
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                text: ""
            }

            Rectangle {
                width: parent.width
                height: Theme.dividerWidth
                color: Theme.divider
            }

            // Mode 1: confirm only.
            Item {
                objectName: "Mode1"
                width: parent.width
                height: visible ? Theme.touchTarget : 0

                PrimaryButton {
                    objectName: "ConfirmButton"
                    anchors.fill: parent
                    key: "Dialog.ConfirmButton"
                }
            }

            // Mode 2: cancel beside confirm.
            Item {
                objectName: "Mode2"
                width: parent.width
                height: visible ? Theme.touchTarget : 0
                visible: false

                OutlineButton {
                    objectName: "CancelButton"
                    width: (parent.width - Theme.spacing) / 2
                    height: parent.height
                    accent: true
                    key: "Dialog.CancelButton"
                }

                PrimaryButton {
                    objectName: "ConfirmButton"
                    x: parent.width - width
                    width: (parent.width - Theme.spacing) / 2
                    height: parent.height
                    key: "Dialog.ConfirmButton"
                }
            }

            // Mode 3: confirm, the other choice, then cancel, stacked.
            Column {
                objectName: "Mode3"
                width: parent.width
                spacing: Theme.spacingSmall
                visible: false

                PrimaryButton {
                    objectName: "ConfirmButton"
                    width: parent.width
                    key: "Dialog.ConfirmButton"
                }

                OutlineButton {
                    objectName: "CancelButton"
                    width: parent.width
                    key: "Dialog.CancelButton"
                }

                OutlineButton {
                    objectName: "OtherButton"
                    width: parent.width
                    accent: true
                    key: "Dialog.OtherButton"
                }
            }
        }
    }
}
