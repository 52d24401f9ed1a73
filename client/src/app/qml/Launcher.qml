import QtQuick
import Zishi.Engine 1.0

// The first scene: the node tree every other part addresses by path. It lives for the whole run
// and is not loaded through the resource system, because it carries the entry itself.
Item {
    width: 1080
    height: 1920

    Rectangle {
        anchors.fill: parent
        color: "#F7F3EA"
    }

    // Scenes loaded by the scene component, drawn under every form.
    Item {
        objectName: "Scene"
        anchors.fill: parent
        z: 0
    }

    DrawingLayer {
        id: canvas
        objectName: "Canvas"
        anchors.fill: parent
        overrideSorting: true
        sortingOrder: 1
    }

    Item {
        objectName: "Framework"
        anchors.fill: parent
        z: 2
        Item {
            objectName: "Builtin"
            anchors.fill: parent
            Item {
                objectName: "UI"
                anchors.fill: parent
                Item {
                    objectName: "UI Form Instances"
                    anchors.fill: parent
                }
            }
        }
    }

    // The tutorial layer: above all forms, inactive until the main form starts the tutorial.
    DrawingLayer {
        objectName: "GuideCanvas"
        anchors.fill: parent
        overrideSorting: true
        sortingOrder: 3
        TutorialLayer {
            objectName: "GuideLayer"
            anchors.fill: parent
            rootLayer: canvas
        }
    }

    Item {
        objectName: "Toast"
        anchors.fill: parent
        z: 4
    }

    // Full-screen views of the platform stand-ins (ad video, gallery), above everything.
    Item {
        objectName: "Overlay"
        anchors.fill: parent
        z: 5
    }
}
