import QtQuick
import Zishi.Ui 1.0

// A section's title with a vermilion tick before it and, when `subtitleKey` is set, a quiet line
// after it; extra items (a "more" button) go on the right.
Item {
    id: root
    property string key
    property alias text: title.text
    property string subtitleKey
    default property alias trailing: right.data

    height: Theme.touchTarget

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.borderWidth * 2
        height: Theme.title * 0.75
        radius: width / 2
        color: Theme.primary
    }
    Text {
        id: title
        objectName: "Title"
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.spacing
        width: Math.min(implicitWidth, root.width - x - right.width - Theme.spacing)
        elide: Text.ElideRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.title
        font.letterSpacing: Theme.headingSpacing
        Loc.key: root.key
    }
    Text {
        anchors.left: title.right
        anchors.leftMargin: Theme.spacingSmall
        anchors.baseline: title.baseline
        width: Math.max(0, root.width - x - right.width - Theme.spacing)
        visible: root.subtitleKey.length > 0
        elide: Text.ElideRight
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        Loc.key: root.subtitleKey
    }
    Row {
        id: right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall
    }
}
