import QtQuick
import Zishi.Ui 1.0
import "../Common"

// The overview: who the player is, what they own, the reward video, the ranking, their largest
// holdings and preferred topics. MainHomeTab fills the texts; the sections scroll when they outgrow
// the screen. The tab itself is the scrolling view, so it scrolls by the tab's own name while every
// path into its sections stays as short as the tutorial has them.
Flickable {
    id: root
    contentWidth: width
    contentHeight: column.height + Theme.spacingLarge * 2
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: Theme.spacingLarge
        y: Theme.spacingLarge
        width: root.width - Theme.spacingLarge * 2
        spacing: Theme.spacing

        SectionHeader {
            width: parent.width
            key: "Main.Nav.Home"
        }

        // Who: a seal with the first character of the name, the name, the id and the title.
        Card {
            objectName: "Section1"
            width: parent.width
            height: Theme.touchTarget * 2

            Rectangle {
                id: seal
                x: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.touchTarget * 1.3
                height: width
                radius: Theme.radius
                color: Theme.primary
                rotation: -3

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: Theme.spacingSmall / 2
                    radius: Theme.radius / 2
                    color: "transparent"
                    border.color: Theme.onPrimary
                    border.width: Theme.borderWidth
                }
                Text {
                    anchors.centerIn: parent
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.display
                    text: nameText.text.length > 0 ? nameText.text.charAt(0) : "字"
                }
            }

            Column {
                x: seal.x + seal.width + Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - Theme.spacing
                spacing: Theme.spacingSmall / 2

                Text {
                    id: nameText
                    objectName: "Name"
                    width: parent.width
                    elide: Text.ElideRight
                    color: Theme.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.title
                    font.letterSpacing: Theme.nameSpacing
                }
                Row {
                    spacing: Theme.spacingSmall

                    CaptionText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "ID"
                    }
                    CaptionText {
                        objectName: "Id"
                        anchors.verticalCenter: parent.verticalCenter
                        font.letterSpacing: 2
                    }
                    Rectangle {
                        objectName: "Title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: titleLabel.implicitWidth + Theme.spacing
                        height: titleLabel.implicitHeight + Theme.spacingSmall / 2
                        radius: height / 2
                        color: "transparent"
                        border.color: Theme.currency
                        border.width: Theme.borderWidth / 1.5

                        Text {
                            id: titleLabel
                            objectName: "Label"
                            anchors.centerIn: parent
                            color: Theme.currency
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.minText
                        }
                    }
                }
            }
        }

        // What: total assets and cash, and the reward video below them.
        Card {
            objectName: "Section2"
            width: parent.width
            height: left.height + adButton.height + Theme.spacing * 3

            Row {
                id: left
                objectName: "Left"
                x: Theme.spacing
                y: Theme.spacing
                width: parent.width - Theme.spacing * 2
                spacing: Theme.spacing

                Figure {
                    objectName: "Assets"
                    width: (left.width - Theme.dividerWidth - Theme.spacing * 2) * 0.58
                    key: "Main.Home.Assets"
                    currency: true
                    valueSize: Theme.display
                }
                Rectangle {
                    width: Theme.dividerWidth
                    height: Theme.touchTarget * 0.7
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.divider
                }
                Figure {
                    objectName: "Balance"
                    width: (left.width - Theme.dividerWidth - Theme.spacing * 2) * 0.42
                    key: "Main.Home.Balance"
                    valueSize: Theme.title
                }
            }

            CommonButton {
                id: adButton
                objectName: "ShowAd"
                x: Theme.spacing
                y: left.y + left.height + Theme.spacing
                width: parent.width - Theme.spacing * 2
                height: Theme.touchTarget

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Theme.background
                    border.color: Theme.currency
                    border.width: Theme.borderWidth / 1.5
                }
                // A play mark in a gold disc.
                Rectangle {
                    id: play
                    x: Theme.spacingSmall
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.height - Theme.spacingSmall * 1.5
                    height: width
                    radius: width / 2
                    color: Theme.currency

                    Text {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 3
                        color: Theme.onPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption
                        text: "▶"
                    }
                }
                Text {
                    objectName: "Label"
                    x: play.x + play.width + Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - Theme.spacing
                    elide: Text.ElideRight
                    color: Theme.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    Loc.key: "Main.Home.ShowAd"
                }
                CaptionText {
                    objectName: "Status"
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.currency
                }
            }
        }

        // On a server with the market extension: the unrealised profit of the holdings and the
        // assets over the last game days. Hidden otherwise.
        Card {
            objectName: "Growth"
            visible: false
            width: parent.width
            height: profitRow.height + historyCaption.height + history.height + Theme.spacing * 3
                    + Theme.spacingSmall / 2

            Row {
                id: profitRow
                objectName: "ProfitRow"
                x: Theme.spacing
                y: Theme.spacing
                width: parent.width - Theme.spacing * 2
                spacing: Theme.spacing

                Figure {
                    id: profit
                    objectName: "Profit"
                    width: (profitRow.width - Theme.spacing) / 2
                    key: "Main.Home.Profit"
                    useTrend: true
                }
                Figure {
                    objectName: "ProfitPercent"
                    width: (profitRow.width - Theme.spacing) / 2
                    key: "Main.Home.ProfitPercent"
                    useTrend: true
                    trend: profit.trend
                    alignment: Text.AlignRight
                }
            }

            CaptionText {
                id: historyCaption
                x: Theme.spacing
                y: profitRow.y + profitRow.height + Theme.spacing
                Loc.key: "Main.Home.History"
            }
            // The day-end assets, oldest first, as a line; the last point is now.
            Canvas {
                id: history
                objectName: "History"
                property var points: []
                x: Theme.spacing
                y: historyCaption.y + historyCaption.height + Theme.spacingSmall / 2
                width: parent.width - Theme.spacing * 2
                height: Theme.touchTarget * 1.6
                onPointsChanged: requestPaint()
                onWidthChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const n = points.length;
                    if (n === 0)
                        return;
                    let lo = points[0], hi = points[0];
                    for (let i = 1; i < n; ++i) {
                        lo = Math.min(lo, points[i]);
                        hi = Math.max(hi, points[i]);
                    }
                    const pad = Theme.borderWidth * 2;
                    const span = hi - lo > 0 ? hi - lo : 1;
                    // A single day is drawn as a flat line up to now rather than a lone dot.
                    const px = i => n === 1 ? width - pad : pad + (width - pad * 2) * i / (n - 1);
                    const py = v => hi === lo ? height / 2 : pad + (height - pad * 2) * (1 - (v - lo) / span);
                    const up = points[n - 1] >= points[0];
                    const tone = hi === lo ? Theme.unchanged : up ? Theme.rising : Theme.falling;
                    // A faint wash under a line that moved.
                    if (n > 1 && hi !== lo) {
                        ctx.beginPath();
                        ctx.moveTo(px(0), height);
                        for (let k = 0; k < n; ++k)
                            ctx.lineTo(px(k), py(points[k]));
                        ctx.lineTo(px(n - 1), height);
                        ctx.closePath();
                        ctx.fillStyle = Qt.rgba(tone.r, tone.g, tone.b, 0.1);
                        ctx.fill();
                    }
                    ctx.strokeStyle = tone;
                    ctx.lineWidth = Theme.borderWidth;
                    ctx.lineJoin = "round";
                    ctx.beginPath();
                    ctx.moveTo(n === 1 ? pad : px(0), py(points[0]));
                    for (let j = n === 1 ? 0 : 1; j < n; ++j)
                        ctx.lineTo(px(j), py(points[j]));
                    ctx.stroke();
                    ctx.fillStyle = ctx.strokeStyle;
                    ctx.beginPath();
                    ctx.arc(px(n - 1), py(points[n - 1]), Theme.borderWidth * 2, 0, Math.PI * 2);
                    ctx.fill();
                }
            }
        }

        // The ranking of every player.
        Card {
            objectName: "Section3"
            width: parent.width
            height: Theme.touchTarget * 1.4

            CommonButton {
                objectName: "Ranking"
                anchors.fill: parent

                Rectangle {
                    id: rankSeal
                    x: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.touchTarget * 0.8
                    height: width
                    radius: Theme.radius / 2
                    color: "transparent"
                    border.color: Theme.primary
                    border.width: Theme.borderWidth

                    Text {
                        anchors.centerIn: parent
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body
                        text: "榜"
                    }
                }
                Column {
                    x: rankSeal.x + rankSeal.width + Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - chevron.width - Theme.spacing * 2
                    spacing: Theme.spacingSmall / 4

                    Text {
                        objectName: "Label"
                        width: parent.width
                        elide: Text.ElideRight
                        color: Theme.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body
                        font.letterSpacing: Theme.nameSpacing
                        Loc.key: "Form.RankingList.Title"
                    }
                    CaptionText {
                        width: parent.width
                        elide: Text.ElideRight
                        Loc.key: "Main.Home.RankingHint"
                    }
                }
                Chevron {
                    id: chevron
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.spacingSmall
                    height: Theme.spacing
                }
            }
        }

        // The largest holdings, on one line that wraps.
        Card {
            objectName: "Section4"
            width: parent.width
            height: holdingsColumn.height + Theme.spacing * 2

            Column {
                id: holdingsColumn
                x: Theme.spacing
                y: Theme.spacing
                width: parent.width - Theme.spacing * 2
                spacing: Theme.spacingSmall

                CaptionText {
                    Loc.key: "Main.Home.Holdings"
                }
                BodyText {
                    objectName: "Holdings"
                    width: parent.width
                    wrapMode: Text.Wrap
                    lineHeight: 1.25
                }
            }
        }

        // The preferred topics, one per line.
        Card {
            objectName: "Section5"
            width: parent.width
            height: prefsColumn.height + Theme.spacing * 2

            Column {
                id: prefsColumn
                x: Theme.spacing
                y: Theme.spacing
                width: parent.width - Theme.spacing * 2
                spacing: Theme.spacingSmall

                CaptionText {
                    Loc.key: "Main.Home.Prefs"
                }
                BodyText {
                    objectName: "Prefs"
                    width: parent.width
                    wrapMode: Text.Wrap
                    lineHeight: 1.25
                }
            }
        }
    }
}
