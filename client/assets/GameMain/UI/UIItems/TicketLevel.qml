import QtQuick
import Zishi.Ui 1.0

// One price level beside the order ticket: its name, price and volume, over a bar of its volume
// against the side's largest; the whole row a button that takes the price. A level the book does
// not have shows "--" and takes nothing.
Item {
    id: root
    property string level
    property string price
    property string volume
    property int trend: 0
    property real depth: 0
    property bool buySide: true
    property bool empty: true

    width: parent ? parent.width : 0
    height: Theme.touchTarget * 0.42

    Rectangle {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * Math.max(0, Math.min(1, root.depth))
        height: parent.height - 6
        color: root.buySide ? Theme.rising : Theme.falling
        opacity: 0.1
    }
    Text {
        objectName: "Level"
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
        text: root.level
    }
    Text {
        objectName: "Price"
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width * 0.24
        color: root.empty ? Theme.secondary
                          : root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
        text: root.price
    }
    Text {
        objectName: "Volume"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        horizontalAlignment: Text.AlignRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
        text: root.volume
    }
    CommonButton {
        objectName: "Button"
        anchors.fill: parent
    }
}
