import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// The first screen: a vermilion seal carrying the product name on rice paper, the tagline, one
// primary action and two quiet ones. LoginForm wires the buttons.
DrawingLayer {
    id: root
    sortingOrder: 0

    Rectangle {
        objectName: "Background"
        anchors.fill: parent
        color: Theme.background
    }

    // Faint ink wash behind the seal, so the paper is not flat.
    Rectangle {
        width: parent.width * 1.2
        height: width
        radius: width / 2
        x: (parent.width - width) / 2
        y: -height * 0.45
        color: Theme.divider
        opacity: 0.35
    }

    Column {
        objectName: "Brand"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.16
        spacing: Theme.spacingLarge

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: seal.width
            height: seal.height

            Rectangle {
                x: Theme.spacingSmall / 2
                y: Theme.spacingSmall
                width: seal.width
                height: seal.height
                radius: Theme.radius
                color: Theme.shadow
                rotation: seal.rotation
            }

            Rectangle {
                id: seal
                objectName: "Seal"
                width: Theme.touchTarget * 3
                height: width
                radius: Theme.radius
                color: Theme.primary
                rotation: -4

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: Theme.spacingSmall
                    radius: Theme.radius / 2
                    color: seal.color
                    border.color: Theme.onPrimary
                    border.width: Theme.borderWidth * 2
                }

                Text {
                    objectName: "Title"
                    anchors.centerIn: parent
                    width: font.pixelSize * 1.1
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    lineHeight: 0.95
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.display * 2
                    Loc.key: "Form.Login.Title"
                }
            }
        }

        Text {
            objectName: "Tagline"
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title
            font.letterSpacing: Theme.spacingSmall / 2
            Loc.key: "Form.Login.Tagline"
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingSmall

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.touchTarget
                height: Theme.borderWidth
                color: Theme.divider
            }

            Text {
                objectName: "Subtitle"
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                Loc.key: "Form.Login.Subtitle"
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.touchTarget
                height: Theme.borderWidth
                color: Theme.divider
            }
        }
    }

    Column {
        objectName: "Buttons"
        x: Theme.spacingLarge * 2
        width: parent.width - Theme.spacingLarge * 4
        anchors.bottom: notice.top
        anchors.bottomMargin: Theme.spacingLarge * 2
        spacing: Theme.spacing

        PrimaryButton {
            objectName: "StartButton"
            width: parent.width
            height: Theme.touchTarget * 1.25
            fontSize: Theme.title
            key: "Form.Login.StartButton"
        }

        Row {
            width: parent.width
            spacing: Theme.spacing

            OutlineButton {
                objectName: "AnnouncementButton"
                width: (parent.width - Theme.spacing) / 2
                key: "Form.Login.AnnouncementButton"
            }

            OutlineButton {
                objectName: "SettingButton"
                width: (parent.width - Theme.spacing) / 2
                key: "Form.Login.SettingButton"
            }
        }
    }

    Text {
        id: notice
        objectName: "Notice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLarge * 2
        width: parent.width - Theme.spacingLarge * 4
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.minText
        Loc.key: "Form.Login.Notice"
    }
}
