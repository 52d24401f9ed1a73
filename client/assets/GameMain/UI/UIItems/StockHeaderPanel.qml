import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// The word's card at the top of its page: its seal or picture (a button for the owner), name, code,
// trading or subscription line and description, with the owner's edit button. StockHeaderPanel
// fills it. A name of the longest kind (eight characters) beside the edit button shrinks to fit
// rather than lose its end; the edit button stands beside the name alone, and the lines under the
// name take the card's width, the status line wrapping when it must.
Card {
    id: header
    height: Math.max(icon.height, nameColumn.height) + description.height + Theme.spacingLarge * 2 + Theme.spacing

    CommonButton {
        id: icon
        objectName: "Icon"
        x: Theme.spacing
        y: Theme.spacing
        width: Theme.touchTarget * 1.5
        height: width

        // The seal stands in while the word has no picture of its own.
        Rectangle {
            anchors.fill: parent
            radius: Theme.radius
            color: Theme.primary
        }
        Text {
            objectName: "Glyph"
            // Hidden once the word's own picture is shown.
            visible: avatar.status !== Image.Ready
            anchors.centerIn: parent
            width: parent.width - Theme.spacingSmall
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.minText
            color: Theme.onPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.display * 1.4
            text: ""
        }
        Image {
            id: avatar
            objectName: "Image"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            mipmap: true
            asynchronous: false
        }
        Rectangle {
            anchors.fill: parent
            // Square around a picture, whose corners are square too.
            radius: avatar.status === Image.Ready ? 0 : Theme.radius
            color: "transparent"
            border.color: Theme.divider
            border.width: Theme.borderWidth
        }
    }

    Column {
        id: nameColumn
        x: icon.x + icon.width + Theme.spacing
        y: Theme.spacing
        width: header.width - x - Theme.spacing
        spacing: Theme.spacingSmall / 2

        Text {
            objectName: "Name"
            width: parent.width - (manage.visible ? manage.width + Theme.spacingSmall : 0)
            height: Theme.display * 1.25
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.title
            elide: Text.ElideRight
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.display
            font.letterSpacing: Theme.spacingSmall / 4
            text: ""
        }
        CaptionText {
            objectName: "Code"
            width: parent.width
            elide: Text.ElideRight
            text: ""
        }
        CaptionText {
            objectName: "Status"
            width: parent.width
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.currency
            text: ""
        }
    }

    OutlineButton {
        id: manage
        objectName: "Manage"
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        y: Theme.spacing
        width: Theme.touchTarget * 1.3
        height: Theme.touchTarget * 0.7
        fontSize: Theme.caption
        key: "Form.StockDetail.Manage"
    }

    BodyText {
        id: description
        objectName: "Description"
        x: Theme.spacing
        y: Math.max(icon.y + icon.height, nameColumn.y + nameColumn.height) + Theme.spacing
        width: header.width - Theme.spacing * 2
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        color: Theme.secondary
        font.pixelSize: Theme.caption
        lineHeight: 1.2
        text: ""
    }
}
