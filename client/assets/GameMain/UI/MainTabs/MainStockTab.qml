import QtQuick
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

// The MainStockTab view of the main form: the switch between watched and held words, word creation,
// the three activity lists and the words themselves, rows of UIItems/MyStockListItem over
// MainStockTab's model. The tutorial points at Content/1 and Content/2, so they stay direct
// children of Content. `positions` (the held list on a server that knows costs) names the second
// line each figure of the rows then has.
Item {
    id: root
    property bool positions: false

    Item {
        objectName: "Section1"
        anchors.fill: parent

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

                Item {
                    id: content
                    objectName: "Content"
                    width: viewport.width
                    height: stocks.y + stocks.height + Theme.spacingLarge

                    SectionHeader {
                        id: header
                        objectName: "Header"
                        x: Theme.spacingLarge
                        y: Theme.spacing
                        width: parent.width - Theme.spacingLarge * 2
                        key: "Main.Nav.Stock"
                    }

                    // The switch: its label names the list shown.
                    CommonButton {
                        id: switchButton
                        objectName: "1"
                        x: Theme.spacingLarge
                        y: header.y + header.height + Theme.spacingSmall
                        width: (parent.width - Theme.spacingLarge * 2 - Theme.spacing) / 2
                        height: Theme.touchTarget

                        Rectangle {
                            width: switchButton.width
                            height: switchButton.height
                            radius: height / 2
                            color: Theme.card
                            border.color: Theme.primary
                            border.width: Theme.borderWidth
                        }
                        Text {
                            objectName: "Label"
                            anchors.verticalCenter: parent.verticalCenter
                            x: Theme.spacingLarge
                            width: switchHint.x - x - Theme.spacingSmall
                            elide: Text.ElideRight
                            color: Theme.primary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body
                            Loc.key: "Main.Stock.Watched"
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            x: switchHint.x - Theme.spacingSmall
                            width: Theme.borderWidth
                            height: switchButton.height * 0.4
                            color: Theme.divider
                        }
                        Text {
                            id: switchHint
                            anchors.verticalCenter: parent.verticalCenter
                            x: switchButton.width - width - Theme.spacingLarge
                            color: Theme.secondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.caption
                            Loc.key: "Main.Stock.SwitchHint"
                        }
                    }

                    PrimaryButton {
                        objectName: "2"
                        x: switchButton.x + switchButton.width + Theme.spacing
                        y: switchButton.y
                        width: switchButton.width
                        height: Theme.touchTarget
                        key: "Main.Stock.Create"
                    }

                    Card {
                        id: activity
                        objectName: "Activity"
                        x: Theme.spacingLarge
                        y: switchButton.y + switchButton.height + Theme.spacing
                        width: parent.width - Theme.spacingLarge * 2
                        height: Theme.touchTarget * 1.6

                        Row {
                            anchors.fill: parent

                            ActivityTile {
                                objectName: "Order"
                                glyph: "单"
                                key: "Main.Stock.Orders"
                            }
                            ActivityTile {
                                objectName: "Claim"
                                glyph: "申"
                                key: "Main.Stock.Claims"
                                divider: true
                            }
                            ActivityTile {
                                objectName: "Bonus"
                                glyph: "红"
                                key: "Main.Stock.Bonuses"
                                divider: true
                            }
                        }
                    }

                    Card {
                        id: stocks
                        objectName: "Stocks"
                        x: Theme.spacingLarge
                        y: activity.y + activity.height + Theme.spacing
                        width: parent.width - Theme.spacingLarge * 2
                        height: columns.height + Math.max(list.contentHeight, hint.height)

                        // Column captions, placed as MyStockListItem places its figures.
                        Item {
                            id: columns
                            width: stocks.width
                            height: Theme.touchTarget * 0.6

                            CaptionText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: Theme.spacing
                                font.pixelSize: Theme.minText
                                Loc.key: root.positions ? "Main.Stock.Column.NameShares" : "Main.Stock.Column.Name"
                            }
                            CaptionText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: stocks.width * 0.58 - width
                                font.pixelSize: Theme.minText
                                Loc.key: root.positions ? "Main.Stock.Column.PriceCost" : "Main.Stock.Column.Price"
                            }
                            CaptionText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: stocks.width * 0.79 - width - Theme.spacingSmall / 2
                                font.pixelSize: Theme.minText
                                Loc.key: root.positions ? "Main.Stock.Column.ChangeProfit" : "Main.Stock.Column.Change"
                            }
                            CaptionText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: stocks.width - Theme.spacing - width
                                font.pixelSize: Theme.minText
                                Loc.key: root.positions ? "Main.Stock.Column.ValueProfit" : "Main.Stock.Column.Value"
                            }
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: Theme.borderWidth
                                color: Theme.divider
                            }
                        }

                        // A recycling view, as tall as the screen at most, that slides down the card as the
                        // page scrolls: it makes rows for the part in sight only, while the card is as tall
                        // as all of them. The rows come from MainStockTab's model.
                        ListView {
                            id: list
                            objectName: "List"
                            // How far down its rows the page has scrolled.
                            readonly property real shift: Math.max(0, Math.min(viewport.contentY - stocks.y - columns.height,
                                                                                contentHeight - height))
                            y: columns.height + shift
                            width: stocks.width
                            height: Math.min(contentHeight, viewport.height)
                            contentY: shift
                            interactive: false
                            cacheBuffer: Theme.touchTarget * 4
                            delegate: MyStockListItem {}
                        }

                        Item {
                            id: hint
                            objectName: "NoStockHint"
                            y: columns.height
                            width: stocks.width
                            height: visible ? Theme.touchTarget * 2.4 : 0
                            visible: false

                            Text {
                                id: hintSeal
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: parent.height * 0.2
                                color: Theme.divider
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.display * 1.4
                                text: "字"
                            }
                            CaptionText {
                                objectName: "Text"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.top: hintSeal.bottom
                                anchors.topMargin: Theme.spacingSmall
                                width: parent.width - Theme.spacingLarge * 2
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                Loc.key: "Main.Stock.NoWatched"
                            }
                        }
                    }
                }
            }
        }
    }

    // One of the three activity lists: a seal-style glyph over its name.
    component ActivityTile: CommonButton {
        id: tile
        property string glyph
        property string key
        property bool divider: false

        width: parent ? parent.width / 3 : 0
        height: parent ? parent.height : 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: tile.height * 0.16
            width: Theme.touchTarget * 0.62
            height: width
            radius: Theme.radius / 2
            color: "transparent"
            border.color: Theme.primary
            border.width: Theme.borderWidth

            Text {
                anchors.centerIn: parent
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                text: tile.glyph
            }
        }
        Text {
            objectName: "Label"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: tile.height * 0.14
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            Loc.key: tile.key
        }
        Rectangle {
            visible: tile.divider
            anchors.verticalCenter: parent.verticalCenter
            width: 2
            height: tile.height * 0.5
            color: Theme.divider
        }
    }
}
