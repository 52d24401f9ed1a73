import QtQuick
import Zishi.Ui 1.0

// A section's title with a vermilion tick before it; extra items (a "more" button) go on the right.
Item {
    id: root
    property string key
    property alias text: title.text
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
        width: root.width - x - right.width - Theme.spacing
        elide: Text.ElideRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.title
        font.letterSpacing: Theme.headingSpacing
        Loc.key: root.key
    }
    Row {
        id: right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall
    }
}
