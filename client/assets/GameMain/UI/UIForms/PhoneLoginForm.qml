import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// Phone number and SMS code on a card. PhoneLoginForm drives the send button's countdown label.
DrawingLayer {
    id: root
    sortingOrder: 0

    DialogCard {
        TitleText {
            objectName: "Title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            Loc.key: "Form.PhoneLogin.Title"
        }

        CaptionText {
            objectName: "Hint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Loc.key: "Form.PhoneLogin.Hint"
        }

        InputField {
            objectName: "PhoneInput"
            width: parent.width
            maximumLength: 20
            inputMethodHints: Qt.ImhDialableCharactersOnly
            placeholderKey: "Form.PhoneLogin.PhonePlaceholder"
        }

        Item {
            objectName: "CodeRow"
            width: parent.width
            height: Theme.touchTarget

            InputField {
                objectName: "CodeInput"
                width: parent.width - sendButton.width - Theme.spacingSmall
                height: parent.height
                maximumLength: 8
                inputMethodHints: Qt.ImhDigitsOnly
                placeholderKey: "Form.PhoneLogin.CodePlaceholder"
            }

            OutlineButton {
                id: sendButton
                objectName: "SendButton"
                anchors.right: parent.right
                width: Theme.touchTarget * 2.2
                height: parent.height
                accent: true
                fontSize: Theme.caption
                key: "Form.PhoneLogin.Send"
            }
        }

        PrimaryButton {
            objectName: "ConfirmButton"
            width: parent.width
            key: "Form.PhoneLogin.ConfirmButton"
        }

        CaptionText {
            objectName: "Notice"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.minText
            Loc.key: "Form.PhoneLogin.Notice"
        }
    }
}
