import QtQuick
import Zishi.Ui 1.0
import Zishi.Tutorial 1.0

// The tutorial layer: the guide's mask over every form, the message panel the script types into and
// the skip control, which stays above the mask at every step. Inactive until the tutorial runs.
GuideLayer {
    id: layer
    // The layer whose rectangle is the screen for the guide's coordinates.
    property Item rootLayer
    visible: false

    Guide {
        id: guide
        objectName: "Guide"
        anchors.fill: parent
        rootLayer: layer.rootLayer
    }

    // Passes every pointer event on to the guide below: the panel never hides a click.
    Item {
        id: panel
        objectName: "MessagePanel"
        // The whole message, set before it is typed, so the panel has its final height from the start.
        property string fullText
        visible: false
        width: parent.width - Theme.spacingLarge * 2
        height: message.y + Math.max(measure.contentHeight, Theme.body * 2) + Theme.spacingSmall + hint.height
                + Theme.spacing

        Rectangle {
            y: Theme.spacingSmall / 3
            width: panel.width
            height: panel.height
            radius: Theme.radius * 2
            color: Theme.shadow
        }
        Rectangle {
            width: panel.width
            height: panel.height
            radius: Theme.radius * 2
            color: Theme.card
            border.color: Theme.divider
            border.width: Theme.borderWidth
        }
        Rectangle {
            id: seal
            x: Theme.spacingLarge
            y: Theme.spacing
            width: 56
            height: 56
            radius: Theme.radius / 2
            color: Theme.primary
            Text {
                anchors.centerIn: parent
                text: "字"
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                font.bold: true
            }
        }
        Text {
            objectName: "Title"
            anchors.left: seal.right
            anchors.leftMargin: Theme.spacingSmall
            anchors.verticalCenter: seal.verticalCenter
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            Loc.key: "Tutorial.Title"
        }
        Text {
            id: message
            objectName: "Text"
            x: Theme.spacingLarge
            y: seal.y + seal.height + Theme.spacingSmall
            width: panel.width - Theme.spacingLarge * 2
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            lineHeight: 1.25
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
        }
        Text {
            id: measure
            visible: false
            width: message.width
            text: panel.fullText
            font: message.font
            lineHeight: message.lineHeight
            wrapMode: message.wrapMode
            textFormat: message.textFormat
        }
        Text {
            id: hint
            objectName: "ContinueHint"
            visible: false
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingLarge
            y: panel.height - height - Theme.spacing
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
        }
    }

    // Above the mask, in a top corner away from the step's target (placed by the controller).
    CommonButton {
        id: skip
        objectName: "Skip"
        width: 264
        height: Theme.touchTarget

        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 88
            radius: height / 2
            color: Theme.card
            border.color: Theme.divider
            border.width: Theme.borderWidth
        }
        Text {
            objectName: "Label"
            anchors.centerIn: parent
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            Loc.key: "Tutorial.Skip"
        }
    }

    TutorialGuideController {
        objectName: "Controller"
        guide: guide
        messagePanel: panel
        messageTxt: message
        skipButton: skip
        continueHint: hint
    }
}
