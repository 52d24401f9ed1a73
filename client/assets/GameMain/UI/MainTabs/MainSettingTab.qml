import QtQuick
import Zishi.Ui 1.0
import "../Common"

// The MainSettingTab view of the main form; its component of the same name fills it.
Item {
    SectionHeader {
        x: Theme.spacingLarge
        y: Theme.spacingLarge
        width: parent.width - Theme.spacingLarge * 2
        key: "Main.Nav.Setting"
    }
}
