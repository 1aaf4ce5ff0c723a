import QtQuick
import QtQuick.Controls.Basic
import Pelmorant.Controls

// The video editor's timeline in its own scroll viewer, which scrolls the Tracks only by
// Shift and the wheel (the view sets contentY): the drawn canvas (EditTimelineView), the rows'
// mute and remove buttons where the view last placed the rows, the new-track strip's buttons,
// the drop area for Footage dragged from the footage list and the caption at the pointer.
Flickable {
    id: root
    objectName: "EditTimeline"
    // The canvas; the window attaches it and sets its DraggedFootage.
    readonly property EditTimelineView view: canvas
    interactive: false
    clip: true
    contentWidth: width
    contentHeight: canvas.height
    boundsBehavior: Flickable.StopAtBounds

    EditTimelineView {
        id: canvas
        objectName: "EditTimelineView"
        width: root.width
        height: Math.max(implicitHeight, 1)
        surface2Color: Skin.skinSurface2
        mutedColor: Skin.skinMuted
        textColor: Skin.skinText
        backgroundColor: Skin.skinBackground
        borderColor: Skin.skinBorder
        accentColor: Skin.skinAccent
        announcer: announcerItem
        Accessible.role: Accessible.Pane
        Accessible.name: "Timeline"
        Accessible.description: helpText
        Accessible.focusable: true

        Rectangle {
            anchors.fill: parent
            visible: canvas.activeFocus
            color: "transparent"
            border.color: Skin.skinAccent
            border.width: 2
            radius: 4
        }

        Repeater {
            model: canvas.rowPlaces
            delegate: Item {
                id: row
                required property QtObject item
                y: item.ButtonTop

                Button {
                    objectName: "EditMute" + row.item.CompactName
                    x: 48
                    width: 20
                    height: 20
                    padding: 4
                    // Shows the row; a click asks the view model, whose new row shows again.
                    checked: row.item.Muted
                    contentItem: Glyph {
                        glyph: row.item.Muted ? "\uE74F" : "\uE767"
                        size: 12
                    }
                    Accessible.name: "Mute " + row.item.Name
                    Accessible.checkable: true
                    Accessible.checked: row.item.Muted
                    ToolTip.text: row.item.MuteToolTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    onClicked: canvas.OnMuteClick(row.item.Id)
                }
                Button {
                    objectName: "EditRemoveTrack" + row.item.CompactName
                    x: 72
                    width: 20
                    height: 20
                    padding: 4
                    contentItem: Glyph {
                        glyph: "\uE711"
                        size: 12
                    }
                    Accessible.name: "Remove " + row.item.Name
                    ToolTip.text: "Remove " + row.item.Name
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    onClicked: canvas.OnRemoveTrackClick(row.item.Id)
                }
            }
        }

        Row {
            objectName: "EditNewTrackStrip"
            x: 96
            y: canvas.stripTop
            height: 34
            spacing: 8
            Button {
                objectName: "EditAddVideoTrack"
                anchors.verticalCenter: parent.verticalCenter
                text: "Add video Track"
                font.pixelSize: 12
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                onClicked: canvas.OnAddTrackClick(false)
            }
            Button {
                objectName: "EditAddAudioTrack"
                anchors.verticalCenter: parent.verticalCenter
                text: "Add audio Track"
                font.pixelSize: 12
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                onClicked: canvas.OnAddTrackClick(true)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Drop Footage here for a new Track"
                font.pixelSize: 12
                color: Skin.skinMuted
            }
        }

        // Footage dragged from the footage list (an internal drag with these keys): the view
        // shows where it would land and places it on the drop.
        DropArea {
            objectName: "EditTimelineDropArea"
            anchors.fill: parent
            keys: ["Pelmorant.Footage"]
            onEntered: drag => canvas.OnFootageDragOver(drag.x, drag.y)
            onPositionChanged: drag => canvas.OnFootageDragOver(drag.x, drag.y)
            onExited: canvas.OnFootageDragLeave()
            onDropped: drop => {
                if (canvas.OnFootageDrop(drop.x, drop.y))
                    drop.accept(Qt.LinkAction);
            }
        }

        Label {
            objectName: "EditDropCaption"
            visible: canvas.dropCaption !== ""
            x: canvas.dropPoint.x + 14
            y: canvas.dropPoint.y + 14
            z: 3
            text: canvas.dropCaption
            font.pixelSize: 12
            color: Skin.skinText
            padding: 4
            background: Rectangle {
                color: Skin.skinSurface
                border.color: Skin.skinBorder
                radius: 4
            }
        }

        ToolTip {
            objectName: "EditBlockToolTip"
            parent: canvas
            visible: canvas.toolTipText !== ""
            text: canvas.toolTipText
            x: canvas.toolTipPoint.x
            y: canvas.toolTipPoint.y + 4
            delay: 500
        }

        // Carries the announcements: its name changes to each in turn.
        Item {
            id: announcerItem
            objectName: "EditTimelineAnnouncer"
            property string announcement
            Accessible.role: Accessible.StaticText
            Accessible.name: announcement
        }
    }
}
