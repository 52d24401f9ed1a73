import QtQuick
import Zishi.Ui 1.0

// One figure of a word's detail screen, "label: value", half the quote card wide.
Text {
    width: parent ? (parent.width - Theme.spacing) / 2 : 0
    height: Theme.touchTarget * 0.45
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    color: Theme.ink
    font.family: Theme.fontFamily
    font.pixelSize: Theme.caption
    text: ""
}
