import QtQuick
import Zishi.Ui 1.0

// Running text in ink.
Text {
    color: Theme.ink
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
}
