import QtQuick
import Zishi.Ui 1.0

// The vermilion call to action. `key` is the label's dictionary key; `text` sets it from code. The
// label keeps the name "Label", which code and paths rely on. `tone` replaces the vermilion where
// an action has a colour of its own (selling is drawn in the falling green). A button whose action
// can not be done now (`available` false) lies flat and grey, yet its tap still says why.
CommonButton {
    id: root
    property string key
    property alias text: label.text
    property int fontSize: Theme.body
    property color tone: Theme.primary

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
        visible: root.available
        y: Theme.spacingSmall / 3
        width: root.width
        height: root.height
        radius: height / 2
        color: Theme.shadow
    }
    Rectangle {
        width: root.width
        height: root.height
        // A hair under half the height: a pill of exactly half leaves a seam across its ends where
        // the software renderer joins its corners at fractional scales, and the shadow shows through.
        radius: height / 2 - 1
        color: !root.enabled ? Theme.unchanged : root.available ? root.tone : Theme.divider
    }
    Text {
        id: label
        objectName: "Label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - Theme.spacing * 2)
        elide: Text.ElideRight
        color: root.available ? Theme.onPrimary : Theme.unchanged
        font.family: Theme.fontFamily
        font.pixelSize: root.fontSize
        font.letterSpacing: Theme.spacingSmall / 4
        Loc.key: root.key
    }
}
