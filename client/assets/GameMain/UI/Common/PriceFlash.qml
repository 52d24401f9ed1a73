import QtQuick
import Zishi.Ui 1.0

// The tint a broker app lays behind a price that just changed, fading out: red when it rose, green
// when it fell. The screen sets `direction` (+1 or -1), then moves `serial` on once for each change
// to show; a direction of 0 shows nothing.
Rectangle {
    id: root
    property int direction: 0
    property int serial: 0

    radius: Theme.radius / 4
    color: root.direction < 0 ? Theme.falling : Theme.rising
    opacity: 0
    onSerialChanged: fade.restart()

    NumberAnimation {
        id: fade
        target: root
        property: "opacity"
        from: root.direction === 0 ? 0 : 0.3
        to: 0
        duration: 700
    }
}
