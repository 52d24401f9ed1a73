import QtQuick
import Zishi.Ui 1.0
import "../Common"

// One first-level topic of the market tab: its name, a more button when it has more topics than
// boxes, and the boxes (copies of TopicBox) in rows of three. TopicSectionComponent fills it.
Item {
    id: root

    width: parent ? parent.width : 0
    height: topics.y + Math.max(topics.height, empty.visible ? empty.height : 0)

    SectionHeader {
        id: header
        objectName: "Header"
        x: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2

        OutlineButton {
            objectName: "More"
            width: Theme.touchTarget * 1.3
            height: Theme.touchTarget * 0.6
            fontSize: Theme.caption
            key: "Main.Market.More"
        }
    }

    Grid {
        id: topics
        objectName: "Topics"
        x: Theme.spacingLarge
        y: header.height
        width: root.width - Theme.spacingLarge * 2
        columns: 3
        spacing: Theme.spacingSmall
    }

    CaptionText {
        id: empty
        x: Theme.spacingLarge + Theme.spacing
        y: header.height
        width: root.width - x - Theme.spacingLarge
        visible: topics.children.length === 0
        Loc.key: "Main.Market.NoTopic"
    }
}
