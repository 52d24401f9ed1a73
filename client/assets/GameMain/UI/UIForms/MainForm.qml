import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"
import "../MainTabs"

// The signed-in screen: five views under Content, one shown at a time, and the bottom bar of the four
// tabs and the settings. Each view is its own layout file in MainTabs; MainForm wires the bar.
DrawingLayer {
    id: root
    sortingOrder: 0

    Rectangle {
        objectName: "Background"
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        objectName: "Content"
        x: 0
        y: 0
        width: parent.width
        height: parent.height - bottom.height

        MainHomeTab {
            objectName: "MainHomeTab"
            anchors.fill: parent
        }
        MainMarketTab {
            objectName: "MainMarketTab"
            anchors.fill: parent
            visible: false
        }
        MainStockTab {
            objectName: "MainStockTab"
            anchors.fill: parent
            visible: false
        }
        MainSocialTab {
            objectName: "MainSocialTab"
            anchors.fill: parent
            visible: false
        }
        MainSettingTab {
            objectName: "MainSettingTab"
            anchors.fill: parent
            visible: false
        }
    }

    Rectangle {
        id: bottom
        objectName: "Bottom"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.bottomBar
        color: Theme.card

        Rectangle {
            width: parent.width
            height: Theme.dividerWidth
            color: Theme.divider
        }

        Row {
            anchors.fill: parent

            TabBarButton {
                objectName: "1"
                width: bottom.width / 5
                height: bottom.height
                glyph: "总"
                key: "Main.Nav.Home"
                selected: true
            }
            TabBarButton {
                objectName: "2"
                width: bottom.width / 5
                height: bottom.height
                glyph: "市"
                key: "Main.Nav.Market"
            }
            TabBarButton {
                objectName: "3"
                width: bottom.width / 5
                height: bottom.height
                glyph: "词"
                key: "Main.Nav.Stock"
            }
            TabBarButton {
                objectName: "4"
                width: bottom.width / 5
                height: bottom.height
                glyph: "友"
                key: "Main.Nav.Social"
            }
            TabBarButton {
                objectName: "Setting"
                width: bottom.width / 5
                height: bottom.height
                glyph: "设"
                key: "Main.Nav.Setting"
            }
        }
    }
}
