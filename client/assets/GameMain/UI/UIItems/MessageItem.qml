import QtQuick
import Zishi.Ui 1.0
import "../Common"

// One message of the inbox, a row its view makes from InformationForm's model: its text, wrapped,
// and the moment it was written below it.
Item {
    id: root
    required property int index
    required property string contentText
    required property string timeText

    objectName: "MessageItem(Clone)"
    width: ListView.view ? ListView.view.width : 0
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
        text: root.contentText
    }
    CaptionText {
        id: time
        objectName: "Time"
        x: body.x
        y: body.y + body.height + Theme.spacingSmall / 2
        width: body.width
        text: root.timeText
    }

    Rectangle {
        anchors.bottom: parent.bottom
        x: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        height: Theme.dividerWidth
        color: Theme.divider
    }
}
