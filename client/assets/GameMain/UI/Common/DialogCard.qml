import QtQuick
import Zishi.Ui 1.0

// The frame every small dialog shares: the dimmed screen that swallows touches, and a card in its
// middle named "Card", with the close cross in its corner ("Card/CloseButton") and a column that
// holds the dialog's own parts. The card grows with the column, so a dialog only lists its parts.
Item {
    id: root
    default property alias content: column.data
    // How wide the dialog's parts may be; a dialog with more to show widens its card.
    readonly property alias contentWidth: column.width
    property real cardWidth: Theme.dialogWidth

    anchors.fill: parent

    Backdrop {}

    Card {
        id: card
        objectName: "Card"
        width: root.cardWidth
        height: column.implicitHeight + Theme.spacingLarge * 2
        anchors.centerIn: parent
        radius: Theme.radius * 2

        CloseButton {
            objectName: "CloseButton"
            anchors.right: parent.right
            anchors.top: parent.top
        }

        Column {
            id: column
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: card.width - Theme.spacingLarge * 2
            spacing: Theme.spacing
        }
    }
}
