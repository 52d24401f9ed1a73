import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// One announcement on a card over a dimmed screen; long texts scroll inside the card.
DrawingLayer {
    id: root
    sortingOrder: 0

    Backdrop {}

    Rectangle {
        x: card.x
        y: card.y + Theme.spacingSmall / 2
        width: card.width
        height: card.height
        radius: Theme.radius * 2
        color: Theme.shadow
    }

    Rectangle {
        id: card
        objectName: "Card"
        width: Theme.dialogWidth
        height: Math.min(parent.height * 0.7,
                         header.height + scroll.contentHeight + closeButton.height + Theme.spacingLarge * 4)
        anchors.centerIn: parent
        radius: Theme.radius * 2
        color: Theme.card
        clip: true

        Rectangle {
            id: header
            objectName: "Header"
            width: parent.width
            height: Theme.touchTarget
            radius: Theme.radius * 2
            color: Theme.primary

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: Theme.radius * 2
                color: Theme.primary
            }

            Text {
                objectName: "Title"
                anchors.centerIn: parent
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title
                font.letterSpacing: Theme.spacingSmall / 2
                Loc.key: "Form.Announcement.Title"
            }
        }

        Flickable {
            id: scroll
            objectName: "Scroll"
            x: Theme.spacingLarge
            y: header.height + Theme.spacingLarge
            width: parent.width - Theme.spacingLarge * 2
            height: parent.height - header.height - closeButton.height - Theme.spacingLarge * 3
            contentHeight: message.paintedHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Text {
                id: message
                objectName: "Message"
                width: scroll.width
                wrapMode: Text.Wrap
                lineHeight: 1.35
                color: Theme.ink
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                text: ""
            }
        }

        // Fades the last visible line while more text waits below, so a cut line reads as "scroll".
        Rectangle {
            x: scroll.x
            y: scroll.y + scroll.height - height
            width: scroll.width
            height: Theme.spacingLarge * 1.5
            visible: scroll.contentHeight > scroll.height && !scroll.atYEnd
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(Theme.card.r, Theme.card.g, Theme.card.b, 0) }
                GradientStop { position: 1; color: Theme.card }
            }
        }

        CommonButton {
            id: closeButton
            objectName: "CloseButton"
            x: Theme.spacingLarge
            width: parent.width - Theme.spacingLarge * 2
            height: Theme.touchTarget
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Theme.spacingLarge

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.primary
            }
            Text {
                objectName: "Label"
                anchors.centerIn: parent
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                font.letterSpacing: Theme.spacingSmall / 4
                Loc.key: "Form.Announcement.CloseButton"
            }
        }
    }
}
