import QtQuick

// The desktop gallery: the pictures found on the machine, one per row; tap one or cancel.
// C++ fills `pictures` and listens to `picked` / `cancelled`. Every row is "Pictures/Picture" with
// its file name in "Name", so a script picks one by its index among the shown rows.
Rectangle {
    id: root
    objectName: "GalleryOverlay"
    anchors.fill: parent
    z: 1000
    color: "#F7F3EA"
    property var pictures: []
    property string title: "选择图片"
    property string selectedPath: ""
    signal picked(string path)
    signal cancelled()

    MouseArea { anchors.fill: parent }

    Text {
        id: header
        objectName: "Title"
        anchors.top: parent.top; anchors.topMargin: 48
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        color: "#1E1E1E"; font.pixelSize: 48
    }
    Text {
        objectName: "Empty"
        visible: root.pictures.length === 0
        anchors.centerIn: parent
        text: "没有找到图片"
        color: "#6B6F76"; font.pixelSize: 40
    }
    ListView {
        objectName: "Pictures"
        anchors.top: header.bottom; anchors.topMargin: 32
        anchors.bottom: cancel.top; anchors.bottomMargin: 32
        anchors.left: parent.left; anchors.right: parent.right
        anchors.leftMargin: 48; anchors.rightMargin: 48
        clip: true
        spacing: 24
        model: root.pictures
        delegate: Rectangle {
            objectName: "Picture"
            width: ListView.view.width; height: 240; radius: 16
            color: "white"
            Image {
                id: thumb
                x: 24; anchors.verticalCenter: parent.verticalCenter
                width: 192; height: 192
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize: Qt.size(192, 192)
                source: "file://" + modelData
            }
            Text {
                objectName: "Name"
                anchors.left: thumb.right; anchors.leftMargin: 32
                anchors.right: parent.right; anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideMiddle
                text: modelData.split("/").pop()
                color: "#1E1E1E"; font.pixelSize: 36
            }
            MouseArea { anchors.fill: parent; onClicked: { root.selectedPath = modelData; root.picked(modelData) } }
        }
    }
    Rectangle {
        id: cancel
        objectName: "Cancel"
        anchors.bottom: parent.bottom; anchors.bottomMargin: 48
        anchors.horizontalCenter: parent.horizontalCenter
        width: 480; height: 132; radius: 66
        color: "white"; border.color: "#C8372D"; border.width: 3
        Text { anchors.centerIn: parent; text: "取消"; color: "#C8372D"; font.pixelSize: 40 }
        MouseArea { anchors.fill: parent; onClicked: root.cancelled() }
    }
}
