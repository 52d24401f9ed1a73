import QtQuick
import Zishi.Ui 1.0

// A quiet action on a card-coloured pill; `accent` draws it in vermilion. The label is "Label".
// Unavailable (`available` false), it is drawn grey on the page's colour, and its tap still says why.
CommonButton {
    id: root
    property string key
    property alias text: label.text
    property bool accent: false
    property int fontSize: Theme.body

    height: Theme.touchTarget

    // A pill drawn smaller than a finger still takes a touch-sized area around it.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const w = Math.max(root.width, Theme.touchTarget);
            const h = Math.max(root.height, Theme.touchTarget);
            return Math.abs(point.x - root.width / 2) <= w / 2 && Math.abs(point.y - root.height / 2) <= h / 2;
        }
    }

    Rectangle {
        width: root.width
        height: root.height
        radius: height / 2
        color: root.available ? Theme.card : Theme.background
        border.color: root.accent && root.available ? Theme.primary : Theme.divider
        border.width: Theme.borderWidth
    }
    Text {
        id: label
        objectName: "Label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - Theme.spacing * 2)
        elide: Text.ElideRight
        color: !root.available ? Theme.unchanged : root.accent ? Theme.primary : Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: root.fontSize
        Loc.key: root.key
    }
}
