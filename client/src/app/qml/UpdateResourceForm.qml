import QtQuick

// Progress while resources are downloaded: a description over a slider. Set `progress` (0..1)
// and `description` from C++.
Rectangle {
    id: root
    objectName: "UpdateResourceForm"
    anchors.fill: parent
    color: "#F7F3EA"
    property real progress: 0
    property string description: ""

    Text {
        objectName: "txtDescription"
        anchors.bottom: bar.top
        anchors.bottomMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 96
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#1E1E1E"
        font.pixelSize: 36
        text: parent.description
    }
    Rectangle {
        id: bar
        objectName: "sliderProgress"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 240
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 96
        height: 24
        radius: 12
        color: "#E6E0D4"
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, root.progress))
            height: parent.height
            radius: parent.radius
            color: "#C8372D"
        }
    }
}
