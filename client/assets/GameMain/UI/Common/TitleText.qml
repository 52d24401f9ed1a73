import QtQuick
import Zishi.Ui 1.0

// A heading in ink.
Text {
    color: Theme.ink
    font.family: Theme.fontFamily
    font.pixelSize: Theme.title
    font.bold: true
}
