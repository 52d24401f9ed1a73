import QtQuick
import QtQuick.Controls.Basic
import Zishi.Ui 1.0

// A one-line input on the paper colour; `placeholderKey` is the placeholder's dictionary key.
TextField {
    id: root
    property string placeholderKey

    height: Theme.touchTarget
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    color: Theme.ink
    placeholderTextColor: Theme.secondary
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
    Loc.placeholder: root.placeholderKey
    background: Rectangle {
        radius: Theme.radius
        color: Theme.background
        border.color: root.activeFocus ? Theme.primary : Theme.divider
        border.width: Theme.borderWidth
    }
}
