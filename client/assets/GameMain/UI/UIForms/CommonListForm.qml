import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// Every full-length list of the game: a sheet over the dimmed screen with the title, a refresh and a
// close button, and the rows of one fetch. CommonListForm fills it from its provider.
DrawingLayer {
    id: root
    sortingOrder: 0

    Backdrop {}

    Card {
        id: window
        objectName: "Window"
        x: Theme.spacing
        y: Theme.spacingLarge * 3
        width: parent.width - Theme.spacing * 2
        height: parent.height - y - Theme.spacingLarge
        radius: Theme.radius * 2

        Item {
            id: header
            width: window.width
            height: Theme.touchTarget * 1.3

            TitleText {
                objectName: "Title"
                anchors.verticalCenter: parent.verticalCenter
                x: Theme.spacingLarge
                width: parent.width - x - refresh.width - close.width - Theme.spacing * 2
                elide: Text.ElideRight
            }

            OutlineButton {
                id: refresh
                objectName: "RefreshButton"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: close.left
                anchors.rightMargin: Theme.spacingSmall
                width: Theme.touchTarget * 1.6
                height: Theme.touchTarget * 0.75
                fontSize: Theme.caption
                key: "Form.CommonList.Refresh"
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
                height: 2
                color: Theme.divider
            }
        }

        Flickable {
            id: scroll
            objectName: "Scroll View"
            y: header.height
            width: window.width
            height: window.height - header.height - Theme.radius * 2
            contentHeight: list.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Item {
                objectName: "Viewport"
                width: scroll.width
                height: list.height

                Column {
                    id: list
                    objectName: "List"
                    width: scroll.width
                }
            }
        }

        CaptionText {
            objectName: "NoResultHint"
            anchors.centerIn: parent
            font.pixelSize: Theme.body
            Loc.key: "Form.CommonList.NoResult"
        }
    }
}
