import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Video tab's main page: the open project's preview with, over it, the frame of the selected
// upper picture and the Blur area being drawn; the toolbar; the timeline in its scroll viewer.
// `main.editFrames` (EditPreviewFrames) places both frames and runs their pointer work, in the
// preview layer's units. A press on the page gives the timeline the keyboard focus (the window
// does that).
ColumnLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    // The timeline's canvas; the window attaches it and the side page sets its DraggedFootage.
    readonly property EditTimelineView timeline: videoTimeline.view
    readonly property QtObject frames: main.editFrames
    spacing: 6

    Item {
        objectName: "EditPreviewArea"
        Layout.fillWidth: true
        Layout.fillHeight: true

        EditPreviewView {
            objectName: "EditPreviewView"
            anchors.fill: parent
            visible: root.vm?.EditShowsPreview ?? false
        }
        Item {
            id: layer
            objectName: "EditOverlayLayer"
            anchors.fill: parent
            onWidthChanged: root.frames.OnHostSizeChanged(width, height)
            onHeightChanged: root.frames.OnHostSizeChanged(width, height)

            // The selected upper picture: dragged to move, within 16 pixels of a corner to size.
            Rectangle {
                objectName: "EditOverlayFrame"
                visible: root.frames.overlayVisible
                x: root.frames.overlayBox.x
                y: root.frames.overlayBox.y
                width: root.frames.overlayBox.width
                height: root.frames.overlayBox.height
                color: "transparent"
                border.color: "white"
                border.width: 2
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    visible: parent.width > 4 && parent.height > 4
                    color: "transparent"
                    border.color: "#80000000"
                    border.width: 1
                }
                MouseArea {
                    objectName: "EditOverlayFrameArea"
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    onPressed: mouse => {
                        const at = mapToItem(layer, mouse.x, mouse.y)
                        mouse.accepted = root.frames.OnEditOverlayPressed(at.x, at.y)
                    }
                    onPositionChanged: mouse => {
                        const at = mapToItem(layer, mouse.x, mouse.y)
                        root.frames.OnEditOverlayMoved(at.x, at.y)
                    }
                    onReleased: root.frames.OnEditOverlayReleased()
                    onCanceled: root.frames.OnEditOverlayCaptureLost()
                }
            }
        }
        // The Blur area tool: drag out the rectangle to blur.
        MouseArea {
            objectName: "EditBlurLayer"
            anchors.fill: parent
            visible: root.vm?.EditBlurAreaOn ?? false
            cursorShape: Qt.CrossCursor
            onPressed: mouse => mouse.accepted = root.frames.OnEditBlurPressed(mouse.x, mouse.y)
            onPositionChanged: mouse => root.frames.OnEditBlurMoved(mouse.x, mouse.y)
            onReleased: mouse => root.frames.OnEditBlurReleased(mouse.x, mouse.y)
            onCanceled: root.frames.OnEditBlurCaptureLost()

            Rectangle {
                objectName: "EditBlurBox"
                visible: root.frames.blurVisible
                x: root.frames.blurBox.x
                y: root.frames.blurBox.y
                width: root.frames.blurBox.width
                height: root.frames.blurBox.height
                color: "#400A6CFF"
                border.color: "white"
                border.width: 2
            }
        }
        Text {
            objectName: "EditEmptyText"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: !(root.vm?.EditShowsPreview ?? false)
            text: root.vm?.EditEmptyText ?? ""
            color: Skin.skinMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
    VideoToolBar {
        Layout.fillWidth: true
        vm: root.vm
        main: root.main
        timeline: root.timeline
    }
    EditTimeline {
        id: videoTimeline
        Layout.fillWidth: true
        Layout.preferredHeight: 260
        Layout.maximumHeight: root.height / 2
        ScrollBar.vertical: ScrollBar {
            objectName: "EditTimelineScrollBar"
        }
    }
}
