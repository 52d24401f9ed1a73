import QtQuick
import Zishi.Ui 1.0

// A white card on the rice paper, rounded, with a soft shadow below it. Children go on the card.
Item {
    id: root
    default property alias content: face.data
    property alias color: face.color
    property int radius: Theme.radius

    Rectangle {
        x: 0
        y: Theme.spacingSmall / 3
        width: root.width
        height: root.height
        radius: root.radius
        color: Theme.shadow
    }

    Rectangle {
        id: face
        width: root.width
        height: root.height
        radius: root.radius
        color: Theme.card
    }
}
