import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// A card with one field: title, hint, the field's label and input, and the confirm button. The
// opener's controller supplies every text; OneInputForm writes them.
DrawingLayer {
    id: root
    sortingOrder: 0

    DialogCard {
        TitleText {
            objectName: "Title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: ""
        }

        CaptionText {
            objectName: "Hint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.3
            visible: text.length > 0
            text: ""
        }

        Column {
            objectName: "Field"
            width: parent.width
            spacing: Theme.spacingSmall / 2

            CaptionText {
                objectName: "Label"
                width: parent.width
                color: Theme.ink
                text: ""
            }
            InputField {
                objectName: "Input"
                width: parent.width
                maximumLength: 24
            }
        }

        PrimaryButton {
            objectName: "ConfirmButton"
            width: parent.width
            key: "Form.OneInput.Confirm"
        }
    }
}
