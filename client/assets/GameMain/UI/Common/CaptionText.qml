import QtQuick
import Zishi.Ui 1.0

// Small secondary text: hints, notes, second lines.
Text {
    color: Theme.secondary
    font.family: Theme.fontFamily
    font.pixelSize: Theme.caption
}
