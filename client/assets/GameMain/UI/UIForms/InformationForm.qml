import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

// The player's inbox: a sheet over the dimmed screen with the messages, newest first, rows of
// UIItems/MessageItem over InformationForm's model.
DrawingLayer {
    id: root
    sortingOrder: 0

    Backdrop {}

    Card {
        id: window
        objectName: "Window"
        // As tall as the messages need, up to the screen; a short inbox sits in the middle.
        x: Theme.spacing
        y: (parent.height - height) / 2
        width: parent.width - Theme.spacing * 2
        height: Math.min(parent.height - Theme.spacingLarge * 4,
                         header.height + Math.max(list.contentHeight, Theme.touchTarget * 2.5) + Theme.radius * 2)
        radius: Theme.radius * 2

        Item {
            id: header
            width: window.width
            height: Theme.touchTarget * 1.3

            TitleText {
                objectName: "Title"
                anchors.verticalCenter: parent.verticalCenter
                x: Theme.spacingLarge
                width: parent.width - x - close.width - Theme.spacing
                elide: Text.ElideRight
                Loc.key: "Form.Information.Title"
            }

            CloseButton {
                id: close
                objectName: "CloseButton"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingSmall
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: Theme.dividerWidth
                color: Theme.divider
            }
        }

        Item {
            id: scroll
            objectName: "Scroll"
            y: header.height
            width: window.width
            height: window.height - header.height - Theme.radius * 2
            clip: true

            // Rows are made for what is on screen; the model comes from InformationForm.
            ListView {
                id: list
                objectName: "List"
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: Theme.touchTarget * 4
                delegate: MessageItem {}
            }
        }

        CaptionText {
            objectName: "NoResultHint"
            anchors.centerIn: scroll
            font.pixelSize: Theme.body
            visible: false
            Loc.key: "Form.Information.Empty"
        }
    }
}
