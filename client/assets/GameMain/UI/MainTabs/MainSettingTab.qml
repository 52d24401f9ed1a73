import QtQuick
import Zishi.Ui 1.0
import "../Common"

// The settings: sound switches, help (tutorial, announcement), the account and the build's version.
// MainSettingTab binds the rows; a switch row carries its state in `checked`.
Item {
    id: root

    // One row of a settings card: a title with a note below it and, on the right, a switch or a
    // chevron. The whole row is the button.
    component SettingRow: CommonButton {
        id: row
        property string key
        property string noteKey
        property bool isSwitch: false
        property bool checked: false
        property bool accent: false
        property bool showDivider: true

        width: parent ? parent.width : 0
        height: Theme.touchTarget * 1.2

        Column {
            x: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - x - Theme.spacing * 2 - (row.isSwitch ? toggle.width : chevron.width)
            spacing: Theme.spacingSmall / 4

            Text {
                objectName: "Label"
                width: parent.width
                elide: Text.ElideRight
                color: row.accent ? Theme.primary : Theme.ink
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                Loc.key: row.key
            }
            CaptionText {
                visible: row.noteKey.length > 0
                width: parent.width
                elide: Text.ElideRight
                font.pixelSize: Theme.minText
                Loc.key: row.noteKey
            }
        }
        ToggleSwitch {
            id: toggle
            objectName: "Switch"
            visible: row.isSwitch
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            checked: row.checked
        }
        Chevron {
            id: chevron
            visible: !row.isSwitch
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.spacingSmall
            height: Theme.spacing
        }
        Rectangle {
            visible: row.showDivider
            anchors.bottom: parent.bottom
            x: Theme.spacing
            width: row.width - Theme.spacing * 2
            height: Theme.dividerWidth
            color: Theme.divider
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + Theme.spacingLarge * 2
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: root.width - Theme.spacingLarge * 2
            spacing: Theme.spacingSmall

            SectionHeader {
                width: parent.width
                key: "Main.Nav.Setting"
            }

            CaptionText {
                leftPadding: Theme.spacing
                Loc.key: "Main.Setting.SoundGroup"
            }
            Card {
                width: parent.width
                height: sound.height

                Column {
                    id: sound
                    objectName: "Sound"
                    width: parent.width

                    SettingRow {
                        objectName: "Music"
                        key: "Main.Setting.Music"
                        noteKey: "Main.Setting.MusicNote"
                        isSwitch: true
                    }
                    SettingRow {
                        objectName: "Sound"
                        key: "Main.Setting.Sound"
                        noteKey: "Main.Setting.SoundNote"
                        isSwitch: true
                    }
                    SettingRow {
                        objectName: "UISound"
                        key: "Main.Setting.UISound"
                        noteKey: "Main.Setting.UISoundNote"
                        isSwitch: true
                        showDivider: false
                    }
                }
            }

            Item {
                width: 1
                height: Theme.spacingSmall
            }
            CaptionText {
                leftPadding: Theme.spacing
                Loc.key: "Main.Setting.HelpGroup"
            }
            Card {
                width: parent.width
                height: help.height

                Column {
                    id: help
                    objectName: "Help"
                    width: parent.width

                    SettingRow {
                        objectName: "Tutorial"
                        key: "Main.Setting.Tutorial"
                        noteKey: "Main.Setting.TutorialNote"
                    }
                    SettingRow {
                        objectName: "Announcement"
                        key: "Main.Setting.Announcement"
                        noteKey: "Main.Setting.AnnouncementNote"
                        showDivider: false
                    }
                }
            }

            Item {
                width: 1
                height: Theme.spacingSmall
            }
            CaptionText {
                leftPadding: Theme.spacing
                Loc.key: "Main.Setting.AccountGroup"
            }
            Card {
                width: parent.width
                height: account.height

                Column {
                    id: account
                    objectName: "Account"
                    width: parent.width

                    SettingRow {
                        objectName: "SignOut"
                        key: "Main.Setting.SignOut"
                        noteKey: "Main.Setting.SignOutNote"
                        accent: true
                        showDivider: false
                    }
                }
            }

            Item {
                width: 1
                height: Theme.spacingLarge
            }
            CaptionText {
                objectName: "Version"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Theme.minText
            }
        }
    }
}
