import QtQuick
import Zishi.Ui 1.0

// The loading scene: rice paper, the name in ink and a quiet line while the menu scene loads.
Rectangle {
    objectName: "LoadingScene"
    anchors.fill: parent
    color: Theme.background

    Text {
        anchors.centerIn: parent
        text: "字市"
        color: Theme.ink
        font.pixelSize: Theme.display * 3
        font.letterSpacing: Theme.spacingSmall
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.bottomBar * 2
        text: "加载中…"
        color: Theme.secondary
        font.pixelSize: Theme.caption
    }
}
