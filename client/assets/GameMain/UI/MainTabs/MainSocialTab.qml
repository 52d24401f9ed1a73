import QtQuick
import Zishi.Ui 1.0
import "../Common"
import "../UIItems"

// The players' side of the market: the player's own card, the player search and the players the
// player follows. MainSocialTab fills it; the friend rows are UIItems/FriendListItem over its model.
Item {
    id: root

    SectionHeader {
        id: header
        objectName: "Header"
        x: Theme.spacingLarge
        y: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        key: "Main.Nav.Social"

        OutlineButton {
            objectName: "MessageButton"
            width: Theme.touchTarget * 1.6
            height: Theme.touchTarget * 0.75
            accent: true
            fontSize: Theme.caption
            key: "Main.Social.Messages"

            Badge {
                objectName: "Badge"
                x: parent.width - width * 0.7
                y: -height * 0.35
            }
        }
    }

    Card {
        id: me
        objectName: "Me"
        x: Theme.spacingLarge
        y: header.y + header.height + Theme.spacingSmall
        width: root.width - Theme.spacingLarge * 2
        height: figures.y + figures.height + Theme.spacing

        // A seal with the first character of the player's name.
        Rectangle {
            id: seal
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: Theme.touchTarget
            height: width
            radius: width / 2
            color: Theme.primary

            Text {
                anchors.centerIn: parent
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title
                text: myName.text.length > 0 ? myName.text.charAt(0) : "友"
            }
        }

        TitleText {
            id: myName
            objectName: "Name"
            x: seal.x + seal.width + Theme.spacing
            y: seal.y + seal.height / 2 - height
            width: me.width - x - Theme.spacingLarge
            elide: Text.ElideRight
            text: ""
        }
        CaptionText {
            objectName: "Id"
            x: myName.x
            y: seal.y + seal.height / 2 + Theme.spacingSmall / 3
            width: myName.width
            text: ""
        }

        Rectangle {
            x: Theme.spacingLarge
            y: seal.y + seal.height + Theme.spacing
            width: me.width - Theme.spacingLarge * 2
            height: Theme.dividerWidth
            color: Theme.divider
        }

        Row {
            id: figures
            objectName: "Figures"
            x: Theme.spacingLarge
            y: seal.y + seal.height + Theme.spacing * 2
            width: me.width - Theme.spacingLarge * 2
            height: balance.implicitHeight

            Figure {
                id: balance
                objectName: "Balance"
                width: parent.width * 0.44
                key: "Main.Social.Balance"
                currency: true
            }
            Figure {
                objectName: "Followees"
                width: parent.width * 0.28
                key: "Main.Social.FolloweeCount"
                alignment: Text.AlignHCenter
            }
            Figure {
                objectName: "Followers"
                width: parent.width * 0.28
                key: "Main.Social.FollowerCount"
                alignment: Text.AlignRight
            }
        }
    }

    Item {
        id: search
        objectName: "Search"
        x: Theme.spacingLarge
        y: me.y + me.height + Theme.spacing
        width: root.width - Theme.spacingLarge * 2
        height: Theme.touchTarget

        InputField {
            objectName: "Input"
            width: parent.width - searchButton.width - Theme.spacingSmall
            height: parent.height
            maximumLength: 32
            placeholderKey: "Main.Social.SearchPlaceholder"
        }
        PrimaryButton {
            id: searchButton
            objectName: "SearchButton"
            anchors.right: parent.right
            width: Theme.touchTarget * 1.7
            height: parent.height
            key: "Main.Social.Search"
        }
    }

    Card {
        id: friends
        objectName: "Friends"
        x: Theme.spacingLarge
        y: search.y + search.height + Theme.spacing
        width: root.width - Theme.spacingLarge * 2
        height: root.height - y - Theme.spacing

        SectionHeader {
            id: friendsHeader
            x: Theme.spacingLarge
            width: friends.width - Theme.spacingLarge * 2
            key: "Main.Social.Followees"
        }

        Item {
            id: scroll
            objectName: "Scroll"
            y: friendsHeader.height
            width: friends.width
            height: friends.height - y - Theme.radius
            clip: true

            // Rows are made for what is on screen; the model comes from MainSocialTab.
            ListView {
                objectName: "List"
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: Theme.touchTarget * 4
                delegate: FriendListItem {}
            }
        }

        CaptionText {
            objectName: "NoResultHint"
            anchors.centerIn: scroll
            width: friends.width - Theme.spacingLarge * 2
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.3
            visible: false
            Loc.key: "Main.Social.NoFollowee"
        }
    }
}
