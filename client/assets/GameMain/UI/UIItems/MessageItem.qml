import QtQuick
import Zishi.Ui 1.0
import "../Common"

// One message of the inbox: its text, wrapped, and the moment it was written below it.
Item {
    id: root

    width: parent ? parent.width : 0
    height: body.height + time.height + Theme.spacing * 2 + Theme.spacingSmall / 2

    Rectangle {
        x: Theme.spacingLarge
        y: body.y + body.font.pixelSize * 0.65 - height / 2
        width: Theme.spacingSmall * 0.75
        height: width
        radius: width / 2
        color: Theme.primary
    }

    BodyText {
        id: body
        objectName: "Content"
        x: Theme.spacingLarge + Theme.spacing
        y: Theme.spacing
        width: root.width - x - Theme.spacingLarge
        wrapMode: Text.Wrap
        lineHeight: 1.2
        text: ""
    }
    CaptionText {
        id: time
        objectName: "Time"
        x: body.x
        y: body.y + body.height + Theme.spacingSmall / 2
        width: body.width
        text: ""
    }

    Rectangle {
        anchors.bottom: parent.bottom
        x: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        height: Theme.dividerWidth
        color: Theme.divider
    }
}
