import QtQuick
import Zishi.Ui 1.0

// One choice of a row of choices, taking the row's full height as its touch area: the chosen one
// (`selected`) is a vermilion pill, the others plain text. The label is "Label". Pills keep their
// radius a hair under half their height, as the primary button does, so no seam crosses their ends.
CommonButton {
    id: root
    property string key
    property bool selected: false

    Rectangle {
        anchors.centerIn: parent
        width: root.width - Theme.spacingSmall / 2
        height: root.height * 0.7
        radius: height / 2 - 1
        color: root.selected ? Theme.primary : "transparent"
    }
    Text {
        objectName: "Label"
        anchors.centerIn: parent
        color: root.selected ? Theme.onPrimary : Theme.ink
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        Loc.key: root.key
    }
}
