import QtQuick
import Zishi.Ui 1.0

// A heading in ink. It stands out by size and spacing: the main font has no bold face.
Text {
    color: Theme.ink
    font.family: Theme.fontFamily
    font.pixelSize: Theme.title
    font.letterSpacing: Theme.headingSpacing
}
