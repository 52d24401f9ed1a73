import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

// The players by growth over the game day, the week or all time: a sheet over the dimmed screen
// with the title, a refresh and a close button, the choice of period (Periods, `current` 1 day,
// 2 week, 0 all time), the ranked rows and, pinned under them, the player's own place (Me), which
// shows wherever the player is placed. RankingForm fills it.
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
                Loc.key: "Form.RankingList.Title"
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
        }

        // The pill's track; the choices lie on it.
        Rectangle {
            x: periods.x
            anchors.verticalCenter: periods.verticalCenter
            width: periods.width
            height: periods.height * 0.7
            radius: height / 2 - 1
            color: Theme.background
            border.color: Theme.divider
            border.width: Theme.borderWidth
        }
        Row {
            id: periods
            objectName: "Periods"
            property int current: 1
            x: Theme.spacingLarge
            y: header.height
            width: window.width - Theme.spacingLarge * 2
            height: Theme.touchTarget

            SegmentButton {
                objectName: "Day"
                width: periods.width / 3
                height: periods.height
                key: "Form.Ranking.Day"
                selected: periods.current === 1
            }
            SegmentButton {
                objectName: "Week"
                width: periods.width / 3
                height: periods.height
                key: "Form.Ranking.Week"
                selected: periods.current === 2
            }
            SegmentButton {
                objectName: "All"
                width: periods.width / 3
                height: periods.height
                key: "Form.Ranking.All"
                selected: periods.current === 0
            }
        }

        Rectangle {
            id: topDivider
            y: periods.y + periods.height + Theme.spacingSmall
            width: window.width
            height: Theme.dividerWidth
            color: Theme.divider
        }

        Item {
            id: scrollView
            objectName: "Scroll View"
            y: topDivider.y + topDivider.height
            width: window.width
            height: me.y - Theme.spacingSmall - y

            Item {
                objectName: "Viewport"
                anchors.fill: parent
                clip: true

                // Rows are made for what is on screen; the model comes from RankingForm.
                ListView {
                    objectName: "List"
                    anchors.fill: parent
                    boundsBehavior: Flickable.StopAtBounds
                    cacheBuffer: Theme.touchTarget * 4
                    delegate: CommonListItem {}
                }
            }
        }

        CaptionText {
            objectName: "NoResultHint"
            anchors.centerIn: scrollView
            font.pixelSize: Theme.body
            Loc.key: "Form.CommonList.NoResult"
        }

        Rectangle {
            anchors.bottom: me.top
            anchors.bottomMargin: Theme.spacingSmall
            width: window.width
            height: Theme.dividerWidth
            color: Theme.divider
        }
        // The player's own place, tinted so it reads apart from the rows above it.
        ListRow {
            id: me
            objectName: "Me"
            x: Theme.spacing
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Theme.spacing
            width: window.width - Theme.spacing * 2
            height: Theme.touchTarget * 1.3
            showDivider: false
            useTrend: true
            background: Theme.background
            backgroundRadius: Theme.radius
        }
    }
}
