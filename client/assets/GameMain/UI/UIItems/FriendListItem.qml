import QtQuick
import Zishi.Ui 1.0
import "../Common"

// One followed player in the social tab, a row its view makes from MainSocialTab's model: a seal,
// the name and id, and the profile and gift buttons, which FriendListItem runs.
Item {
    id: root
    required property int index
    // The player the row stands for, whom its buttons act on.
    required property int userId
    required property string nameText
    required property string idText

    objectName: "FriendListItem(Clone)"
    width: ListView.view ? ListView.view.width : 0
    height: Theme.touchTarget * 1.35

    Rectangle {
        id: avatar
        objectName: "Avatar"
        x: Theme.spacingLarge
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.touchTarget * 0.78
        height: width
        radius: width / 2
        color: Theme.background
        border.color: Theme.divider
        border.width: Theme.borderWidth

        Text {
            anchors.centerIn: parent
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            text: nameText.text.length > 0 ? nameText.text.charAt(0) : "友"
        }
    }

    BodyText {
        id: nameText
        objectName: "Name"
        x: avatar.x + avatar.width + Theme.spacing
        y: root.height / 2 - height
        width: info.x - x - Theme.spacingSmall
        elide: Text.ElideRight
        text: root.nameText
    }
    CaptionText {
        objectName: "Id"
        x: nameText.x
        y: root.height / 2 + Theme.spacingSmall / 4
        width: nameText.width
        elide: Text.ElideRight
        text: root.idText
    }

    OutlineButton {
        id: info
        objectName: "InfoButton"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: gift.left
        anchors.rightMargin: Theme.spacingSmall
        width: Theme.touchTarget * 1.3
        height: Theme.touchTarget * 0.68
        fontSize: Theme.caption
        key: "Main.Social.Profile"
    }
    PrimaryButton {
        id: gift
        objectName: "GiftButton"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingLarge
        width: Theme.touchTarget * 1.3
        height: Theme.touchTarget * 0.68
        fontSize: Theme.caption
        key: "Main.Social.Gift"
    }

    Rectangle {
        anchors.bottom: parent.bottom
        x: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        height: Theme.dividerWidth
        color: Theme.divider
    }
}
