import QtQuick
import Zishi.Ui 1.0

// A quiet action on a card-coloured pill; `accent` draws it in vermilion. The label is "Label".
CommonButton {
    id: root
    property string key
    property alias text: label.text
    property bool accent: false
    property int fontSize: Theme.body

    height: Theme.touchTarget

    Rectangle {
        width: root.width
        height: root.height
        radius: height / 2
        color: Theme.card
        border.color: root.accent ? Theme.primary : Theme.divider
        border.width: Theme.borderWidth
    }
    Text {
        id: label
        objectName: "Label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - Theme.spacing * 2)
        elide: Text.ElideRight
        color: root.accent ? Theme.primary : Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: root.fontSize
        Loc.key: root.key
    }
}
