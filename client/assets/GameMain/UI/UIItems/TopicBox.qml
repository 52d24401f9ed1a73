import QtQuick
import Zishi.Ui 1.0
import "../Common"

// One topic of a section: its name over the board's figures for it, the whole card one button.
// On the listed board `trend` colours the figures and the mark: above 0 rising red, below 0 falling
// green, 0 unchanged grey; the other boards show what remains to subscribe in ink.
// A board switch makes every box anew within one frame, so a box is a few plain items: a bordered
// face without a shadow (each rounded shape costs the software renderer a corner image of its own).
Rectangle {
    id: root
    property int trend: 0
    property bool useTrend: false
    readonly property color tone: !useTrend ? Theme.primary
                                            : trend > 0 ? Theme.rising : trend < 0 ? Theme.falling : Theme.unchanged

    width: parent ? (parent.width - Theme.spacingSmall * 2) / 3 : 0
    height: detail.y + detail.height + Theme.spacing
    radius: Theme.radius
    color: Theme.card
    border.color: Theme.divider
    border.width: Theme.borderWidth

    CommonButton {
        objectName: "Button"
        anchors.fill: parent
    }

    Rectangle {
        x: Theme.spacing
        y: Theme.spacing
        width: Theme.spacingLarge
        height: Theme.borderWidth * 2
        color: root.tone
    }
    Text {
        objectName: "Name"
        x: Theme.spacing
        y: Theme.spacing + Theme.spacingSmall
        width: root.width - Theme.spacing * 2
        elide: Text.ElideRight
        color: Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        font.letterSpacing: Theme.nameSpacing
        text: ""
    }
    Text {
        id: detail
        objectName: "Detail"
        x: Theme.spacing
        y: Theme.spacing + Theme.spacingSmall + Theme.body * 1.5
        width: root.width - Theme.spacing * 2
        lineHeight: 1.15
        color: root.useTrend ? root.tone : Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        text: ""
    }
}
