import QtQuick

Rectangle {
    color: "#1E1E1E"
    Text {
        anchors.centerIn: parent
        text: "字市"
        color: "white"
        font.pixelSize: 48
    }
}
