import QtQuick
import Zishi.Ui 1.0

// The main scene behind the main form.
Rectangle {
    objectName: "MainScene"
    anchors.fill: parent
    color: Theme.background
}
