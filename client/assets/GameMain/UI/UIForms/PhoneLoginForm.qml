import QtQuick
import QtQuick.Controls.Basic
import Zishi.Engine 1.0
import Zishi.Ui 1.0

// Phone number and SMS code on a card. PhoneLoginForm drives the send button's countdown label.
DrawingLayer {
    id: root
    sortingOrder: 0

    Rectangle {
        objectName: "Backdrop"
        anchors.fill: parent
        color: Theme.scrim

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    Rectangle {
        x: card.x
        y: card.y + Theme.spacingSmall / 2
        width: card.width
        height: card.height
        radius: Theme.radius
        color: Theme.shadow
    }

    Rectangle {
        id: card
        objectName: "Card"
        width: Theme.dialogWidth
        height: content.implicitHeight + Theme.spacingLarge * 2
        anchors.centerIn: parent
        radius: Theme.radius
        color: Theme.card

        CommonButton {
            objectName: "CloseButton"
            anchors.right: parent.right
            anchors.top: parent.top
            width: Theme.touchTarget
            height: Theme.touchTarget

            // A drawn cross: any authored text would be looked up as a dictionary key.
            Repeater {
                model: 2
                Rectangle {
                    anchors.centerIn: parent
                    width: Theme.spacingLarge
                    height: Theme.borderWidth
                    radius: height / 2
                    color: Theme.secondary
                    rotation: index === 0 ? 45 : -45
                }
            }
        }

        Column {
            id: content
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: parent.width - Theme.spacingLarge * 2
            spacing: Theme.spacing

            Text {
                objectName: "Title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: Theme.ink
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title
                text: "Form.PhoneLogin.Title"
            }

            Text {
                objectName: "Hint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                text: "Form.PhoneLogin.Hint"
            }

            TextField {
                objectName: "PhoneInput"
                width: parent.width
                height: Theme.touchTarget
                leftPadding: Theme.spacing
                rightPadding: Theme.spacing
                maximumLength: 20
                inputMethodHints: Qt.ImhDialableCharactersOnly
                color: Theme.ink
                placeholderTextColor: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                background: Rectangle {
                    radius: Theme.radius
                    color: Theme.background
                    border.color: parent.activeFocus ? Theme.primary : Theme.divider
                    border.width: Theme.borderWidth
                }
            }

            Item {
                objectName: "CodeRow"
                width: parent.width
                height: Theme.touchTarget

                TextField {
                    objectName: "CodeInput"
                    width: parent.width - sendButton.width - Theme.spacingSmall
                    height: parent.height
                    leftPadding: Theme.spacing
                    rightPadding: Theme.spacing
                    maximumLength: 8
                    inputMethodHints: Qt.ImhDigitsOnly
                    color: Theme.ink
                    placeholderTextColor: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                        background: Rectangle {
                        radius: Theme.radius
                        color: Theme.background
                        border.color: parent.activeFocus ? Theme.primary : Theme.divider
                        border.width: Theme.borderWidth
                    }
                }

                CommonButton {
                    id: sendButton
                    objectName: "SendButton"
                    anchors.right: parent.right
                    width: Theme.touchTarget * 2.2
                    height: parent.height

                    Rectangle {
                        anchors.fill: parent
                        radius: Theme.radius
                        color: Theme.card
                        border.color: Theme.primary
                        border.width: Theme.borderWidth
                    }
                    Text {
                        objectName: "Label"
                        anchors.centerIn: parent
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption
                        text: "Form.PhoneLogin.Send"
                    }
                }
            }

            CommonButton {
                objectName: "ConfirmButton"
                width: parent.width
                height: Theme.touchTarget

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Theme.primary
                }
                Text {
                    objectName: "Label"
                    anchors.centerIn: parent
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    font.letterSpacing: Theme.spacingSmall / 2
                    text: "Form.PhoneLogin.ConfirmButton"
                }
            }

            Text {
                objectName: "Notice"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.minText
                text: "Form.PhoneLogin.Notice"
            }
        }
    }
}
