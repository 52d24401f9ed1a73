import QtQuick
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

// The MainMarketTab view of the main form: the title with the board switch and the search on top,
// below them the board's totals, the listed board's movers (on a server with the market extension)
// and one section per first-level topic, scrolled together.
// MainMarketTab fills it; the sections are copies of UIItems/TopicSection. A board without words
// (`empty`) shows why in place of the sections, whose tiles would all read nothing left.
Item {
    id: root
    property bool empty: false

    Item {
        id: section1
        objectName: "Section1"
        width: root.width
        height: search.y + search.height + Theme.spacing

        SectionHeader {
            id: title
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: board.x - x - Theme.spacing
            key: "Main.Nav.Market"
            subtitleKey: "Main.Market.Subtitle"
        }

        // The board switch: the board's name with a mark that it turns to the next board.
        CommonButton {
            id: board
            objectName: "Board"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingLarge
            anchors.verticalCenter: title.verticalCenter
            width: boardLabel.implicitWidth + Theme.spacingLarge * 2 + Theme.spacing
            height: Theme.touchTarget * 0.8

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.card
                border.color: Theme.primary
                border.width: Theme.borderWidth
            }
            Text {
                id: boardLabel
                objectName: "Label"
                x: Theme.spacingLarge
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                font.letterSpacing: Theme.nameSpacing
                Loc.key: "Main.Market.MarketBoard"
            }
            // The chevron says the switch offers the next board.
            Chevron {
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingLarge - Theme.spacingSmall / 2
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.spacingSmall
                height: Theme.spacingSmall
                direction: "down"
                tint: Theme.primary
            }
        }

        Item {
            id: search
            objectName: "Search"
            x: Theme.spacingLarge
            y: title.y + title.height + Theme.spacingSmall
            width: parent.width - Theme.spacingLarge * 2
            height: Theme.touchTarget

            InputField {
                objectName: "Input"
                width: parent.width - searchButton.width - Theme.spacingSmall
                height: parent.height
                placeholderKey: "Main.Market.SearchPlaceholder"
            }
            PrimaryButton {
                id: searchButton
                objectName: "Button"
                anchors.right: parent.right
                width: Theme.touchTarget * 1.7
                height: parent.height
                key: "Main.Market.Search"
            }
        }
    }

    Item {
        objectName: "Section2"
        y: section1.height
        width: root.width
        height: root.height - y

        Item {
            objectName: "Scroll View"
            anchors.fill: parent

            Flickable {
                id: viewport
                objectName: "Viewport"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: content.height
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: content
                    objectName: "Content"
                    width: viewport.width
                    spacing: Theme.spacingLarge
                    bottomPadding: Theme.spacingLarge

                    Card {
                        objectName: "Statistics"
                        x: Theme.spacingLarge
                        width: parent.width - Theme.spacingLarge * 2
                        height: panel.height
                        radius: Theme.radius * 2

                        Item {
                            id: panel
                            objectName: "Panel"
                            width: parent.width
                            height: statics.y + statics.height + Theme.spacing

                            CaptionText {
                                id: overview
                                x: Theme.spacing
                                y: Theme.spacing
                                width: seeMore.x - x - Theme.spacing
                                height: seeMore.height
                                verticalAlignment: Text.AlignVCenter
                                Loc.key: "Main.Market.Overview"
                            }
                            OutlineButton {
                                id: seeMore
                                objectName: "SeeMore"
                                anchors.right: parent.right
                                anchors.rightMargin: Theme.spacing
                                y: Theme.spacing
                                width: Theme.touchTarget * 2
                                height: Theme.touchTarget * 0.7
                                fontSize: Theme.caption
                                accent: true
                                key: "Main.Market.SeeAll"
                            }
                            BodyText {
                                id: statics
                                objectName: "Statics"
                                x: Theme.spacing
                                y: seeMore.y + seeMore.height + Theme.spacingSmall
                                width: parent.width - Theme.spacing * 2
                                wrapMode: Text.WordWrap
                                lineHeight: 1.25
                                font.pixelSize: Theme.title
                                text: ""
                            }
                        }
                    }

                    MarketOverviewPanel {
                        objectName: "Movers"
                        x: Theme.spacingLarge
                        width: parent.width - Theme.spacingLarge * 2
                    }

                    Column {
                        objectName: "Topics"
                        visible: !root.empty
                        width: parent.width
                        spacing: Theme.spacingLarge
                    }

                    Card {
                        objectName: "EmptyBoard"
                        visible: root.empty
                        x: Theme.spacingLarge
                        width: parent.width - Theme.spacingLarge * 2
                        height: emptyNote.y + emptyNote.height + Theme.spacingLarge
                        radius: Theme.radius * 2

                        Text {
                            id: emptyMark
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: Theme.spacingLarge
                            text: "空"
                            color: Theme.divider
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.display * 2
                        }
                        BodyText {
                            id: emptyTitle
                            objectName: "Title"
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: emptyMark.y + emptyMark.height + Theme.spacingSmall
                            Loc.key: "Main.Market.EmptyBoard"
                        }
                        CaptionText {
                            id: emptyNote
                            objectName: "Note"
                            x: Theme.spacingLarge
                            y: emptyTitle.y + emptyTitle.height + Theme.spacingSmall
                            width: parent.width - Theme.spacingLarge * 2
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
