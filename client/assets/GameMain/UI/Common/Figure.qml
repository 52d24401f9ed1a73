import QtQuick
import Zishi.Ui 1.0

// A label above a number. `trend` colours the number: above 0 rising red, below 0 falling green, 0
// unchanged grey; `currency` draws it in gold instead. The number's text element is "Value".
Column {
    id: root
    property string key
    property alias label: caption.text
    property alias value: number.text
    property int trend: 0
    property bool currency: false
    property bool useTrend: false
    property int valueSize: Theme.title
    property int alignment: Text.AlignLeft

    spacing: Theme.spacingSmall / 3

    Text {
        id: caption
        objectName: "Label"
        width: root.width
        horizontalAlignment: root.alignment
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        Loc.key: root.key
    }
    Text {
        id: number
        objectName: "Value"
        width: root.width
        horizontalAlignment: root.alignment
        elide: Text.ElideRight
        color: root.currency ? Theme.currency
                             : !root.useTrend ? Theme.ink
                             : root.trend > 0 ? Theme.rising : root.trend < 0 ? Theme.falling : Theme.unchanged
        font.family: Theme.fontFamily
        font.pixelSize: root.valueSize
    }
}
