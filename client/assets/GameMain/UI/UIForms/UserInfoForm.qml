import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// Another player's profile on a card: seal, name, six-digit id, total assets, and the follow and
// gift buttons. UserInfoForm fills it and sets the follow button's label.
DrawingLayer {
    id: root
    sortingOrder: 0

    DialogCard {
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.touchTarget * 1.4
            height: width
            radius: width / 2
            color: Theme.primary

            Text {
                anchors.centerIn: parent
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.display
                text: nameText.text.length > 0 ? nameText.text.charAt(0) : "友"
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingSmall / 3

            TitleText {
                id: nameText
                objectName: "Name"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: ""
            }
            Row {
                objectName: "IdRow"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingSmall / 2

                CaptionText {
                    text: "ID"
                }
                CaptionText {
                    objectName: "Id"
                    text: ""
                }
            }
        }

        Rectangle {
            width: parent.width
            height: Theme.dividerWidth
            color: Theme.divider
        }

        Figure {
            objectName: "Assets"
            width: parent.width
            key: "Form.UserInfo.Assets"
            currency: true
            valueSize: Theme.display
            alignment: Text.AlignHCenter
        }

        Item {
            objectName: "Buttons"
            width: parent.width
            height: Theme.touchTarget

            PrimaryButton {
                objectName: "FollowButton"
                width: (parent.width - Theme.spacing) / 2
                height: parent.height
                key: "Form.UserInfo.Follow"
            }
            OutlineButton {
                objectName: "GiftButton"
                x: parent.width - width
                width: (parent.width - Theme.spacing) / 2
                height: parent.height
                accent: true
                key: "Form.UserInfo.Gift"
            }
        }
    }
}
