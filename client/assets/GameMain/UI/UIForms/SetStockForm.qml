import QtQuick
import QtQuick.Controls.Basic
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// Creating a word or editing one's own: a full page with the name, the topic, the title and the
// description, each with its count of characters against the limit, and the confirm button at the
// bottom. SetStockForm sets the heading, the counters and the button's label for the mode.
DrawingLayer {
    id: root
    sortingOrder: 0

    Rectangle {
        objectName: "Background"
        anchors.fill: parent
        color: Theme.background

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    Rectangle {
        id: topBar
        objectName: "TopBar"
        width: parent.width
        height: Theme.touchTarget * 1.2
        color: Theme.card

        CloseButton {
            objectName: "BackButton"
            anchors.verticalCenter: parent.verticalCenter
            x: Theme.spacingSmall
        }
        TitleText {
            objectName: "Title"
            anchors.centerIn: parent
            width: parent.width - Theme.touchTarget * 3
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Loc.key: "Form.CreateStock.Title"
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.dividerWidth
            color: Theme.divider
        }
    }

    Flickable {
        id: scroll
        objectName: "Scroll"
        y: topBar.height
        width: parent.width
        height: bottom.y - y
        clip: true
        contentWidth: width
        contentHeight: fields.height + Theme.spacingLarge * 2
        boundsBehavior: Flickable.StopAtBounds

        Card {
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: scroll.width - Theme.spacingLarge * 2
            height: fields.height
        }

        Column {
            id: fields
            objectName: "Fields"
            x: Theme.spacingLarge * 2
            y: Theme.spacingLarge
            width: scroll.width - Theme.spacingLarge * 4
            topPadding: Theme.spacingLarge
            bottomPadding: Theme.spacingLarge
            spacing: Theme.spacingLarge

            FieldBlock {
                objectName: "Name"
                key: "Form.SetStock.Name"
                width: fields.width
                field: InputField {
                    objectName: "Input"
                    width: fields.width
                    // Twice the limit in UTF-16 units keeps room for characters beyond the BMP;
                    // the form counts characters and says when there are too many.
                    maximumLength: 16
                    placeholderKey: "Form.SetStock.NamePlaceholder"
                    opacity: readOnly ? 0.6 : 1
                }
                CaptionText {
                    objectName: "Locked"
                    visible: false
                    font.pixelSize: Theme.minText
                    Loc.key: "Form.SetStock.NameLocked"
                }
            }

            Item {
                objectName: "Topic"
                width: fields.width
                height: topicCaption.height + Theme.spacingSmall + topic.height

                Text {
                    id: topicCaption
                    color: Theme.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption
                    font.letterSpacing: Theme.nameSpacing
                    Loc.key: "Form.SetStock.Topic"
                }

                ComboBox {
                    id: topic
                    objectName: "Dropdown"
                    y: topicCaption.height + Theme.spacingSmall
                    width: parent.width
                    height: Theme.touchTarget
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body

                    background: Rectangle {
                        radius: Theme.radius
                        color: Theme.background
                        border.color: topic.activeFocus || topic.popup.visible ? Theme.primary : Theme.divider
                        border.width: Theme.borderWidth
                    }
                    contentItem: Text {
                        leftPadding: Theme.spacing
                        rightPadding: Theme.touchTarget
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        color: topic.currentIndex > 0 ? Theme.ink : Theme.secondary
                        font: topic.font
                        text: topic.displayText
                    }
                    indicator: Chevron {
                        x: topic.width - width - Theme.spacing
                        y: (topic.height - height) / 2
                        width: Theme.spacing
                        height: Theme.spacing
                        direction: "down"
                    }
                    // Options live in the window's overlay, outside the form's tree: found as Option<n>.
                    delegate: ItemDelegate {
                        id: option
                        required property int index
                        required property string modelData

                        objectName: "Option" + index
                        width: ListView.view ? ListView.view.width : 0
                        height: Theme.touchTarget * 0.9
                        contentItem: Text {
                            leftPadding: Theme.spacingSmall
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            color: option.ListView.isCurrentItem ? Theme.primary : option.index === 0 ? Theme.secondary : Theme.ink
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body
                            text: option.modelData
                        }
                        background: Rectangle {
                            color: option.pressed ? Theme.background : Theme.card
                        }
                    }
                }
            }

            FieldBlock {
                objectName: "Title"
                key: "Form.SetStock.TitleField"
                width: fields.width
                field: InputField {
                    objectName: "Input"
                    width: fields.width
                    maximumLength: 64
                    placeholderKey: "Form.SetStock.TitlePlaceholder"
                }
            }

            FieldBlock {
                objectName: "Description"
                key: "Form.SetStock.Description"
                width: fields.width
                field: TextArea {
                    id: description
                    objectName: "Input"
                    width: fields.width
                    height: Theme.touchTarget * 2.6
                    padding: Theme.spacing
                    wrapMode: TextEdit.Wrap
                    color: Theme.ink
                    placeholderTextColor: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    Loc.placeholder: "Form.SetStock.DescriptionPlaceholder"
                    background: Rectangle {
                        radius: Theme.radius
                        color: Theme.background
                        border.color: description.activeFocus ? Theme.primary : Theme.divider
                        border.width: Theme.borderWidth
                    }
                }
            }

            CaptionText {
                objectName: "Notice"
                width: fields.width
                wrapMode: Text.Wrap
                lineHeight: 1.2
                Loc.key: "Form.SetStock.Notice"
            }
        }
    }

    Rectangle {
        id: bottom
        objectName: "Bottom"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.touchTarget + Theme.spacingLarge * 2
        color: Theme.card

        Rectangle {
            width: parent.width
            height: Theme.dividerWidth
            color: Theme.divider
        }
        PrimaryButton {
            objectName: "ConfirmButton"
            anchors.centerIn: parent
            width: parent.width - Theme.spacingLarge * 2
            key: "Form.SetStock.Create"
        }
    }

    // A field with its caption on the left and the count of its characters on the right ("Counter"),
    // the input below and, after it, any extra lines the field declares.
    component FieldBlock: Column {
        id: block
        property string key
        property alias field: fieldHolder.data
        default property alias extra: extraHolder.data

        spacing: Theme.spacingSmall

        Item {
            width: block.width
            height: caption.height

            Text {
                id: caption
                color: Theme.ink
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                font.letterSpacing: Theme.nameSpacing
                Loc.key: block.key
            }
            Text {
                objectName: "Counter"
                anchors.right: parent.right
                anchors.verticalCenter: caption.verticalCenter
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.minText
            }
        }
        Item {
            id: fieldHolder
            width: block.width
            height: children.length > 0 ? children[0].height : 0
        }
        Column {
            id: extraHolder
            width: block.width
        }
    }
}
