import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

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
        // As tall as the rows need, up to the screen, so a short list is not a sheet of blank paper.
        // Every row has the one height of a list row.
        height: Math.min(parent.height - y - Theme.spacingLarge,
                         header.height + Math.max(list.count, 2.5) * Theme.touchTarget * 1.3 + Theme.radius * 2)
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
                height: Theme.dividerWidth
                color: Theme.divider
            }
        }

        Item {
            id: scrollView
            objectName: "Scroll View"
            y: header.height
            width: window.width
            height: window.height - header.height - Theme.radius * 2

            Item {
                objectName: "Viewport"
                anchors.fill: parent
                clip: true

                // Rows are made for what is on screen; the model comes from CommonListForm.
                ListView {
                    id: list
                    objectName: "List"
                    anchors.fill: parent
                    boundsBehavior: Flickable.StopAtBounds
                    cacheBuffer: Theme.touchTarget * 4
                    delegate: CommonListItem {}
                }
            }
        }

        // Centred on the rows' area, under the header.
        CaptionText {
            objectName: "NoResultHint"
            anchors.centerIn: scrollView
            font.pixelSize: Theme.body
            Loc.key: "Form.CommonList.NoResult"
        }
    }
}
