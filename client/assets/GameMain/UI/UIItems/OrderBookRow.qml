import QtQuick
import Zishi.Ui 1.0

// One price level of a word's book: the level's name, its price in the middle and the volume
// waiting there, over a bar that shows the volume against the side's largest. A side without
// levels shows one row with only the centred "none" text, in grey. The price is a size above the
// other columns, which is all the weight the main font can give it.
Item {
    id: root
    property string level
    property string price
    property string volume
    property int trend: 0
    property real depth: 0
    property bool buySide: true
    property bool empty: false

    width: parent ? parent.width : 0
    height: Theme.touchTarget * 0.5

    Rectangle {
        anchors.right: parent.right
        width: parent.width * Math.max(0, Math.min(1, root.depth))
        height: parent.height - 4
        anchors.verticalCenter: parent.verticalCenter
        color: root.buySide ? Theme.rising : Theme.falling
        opacity: 0.1
    }
    Text {
        objectName: "Level"
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.level
    }
    Text {
        objectName: "Price"
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: root.empty ? Theme.secondary
                          : root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        text: root.price
    }
    Text {
        objectName: "Volume"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        horizontalAlignment: Text.AlignRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: root.volume
    }
}
