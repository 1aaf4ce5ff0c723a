import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The selected tab's page: its title, its main area and its side panel (hideable on Video and
// Photo, with a strip that shows it again). The window's code shows the selected tab's parts.
RowLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject preview: main.preview
    // The video editor's timeline canvas (its DraggedFootage follows the footage list's drags).
    readonly property EditTimelineView editTimeline: videoMain.timeline
    spacing: 8

    ColumnLayout {
        objectName: "ContentGrid"
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "PageTitle"
                Layout.fillWidth: true
                color: Skin.skinText
                font.pixelSize: 20
            }
            Button {
                objectName: "SidePanelToggleButton"
                text: "Hide panel"
                visible: false
                onClicked: main.OnSidePanelToggleClick()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The Output Feed's preview, shared by Clips, Overlays and Camera: the published
            // picture in a 16:9 frame, with the ghost and the live-over picture faint over it, and
            // below it the indicator and, on Clips, the switch.
            ColumnLayout {
                objectName: "PreviewArea"
                anchors.fill: parent
                visible: false
                spacing: 8

                Item {
                    objectName: "PreviewHost"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onWidthChanged: root.preview.hostSizeChanged(width, height)
                    onHeightChanged: root.preview.hostSizeChanged(width, height)

                    Rectangle {
                        id: previewFrame
                        objectName: "PreviewFrame"
                        anchors.centerIn: parent
                        width: root.preview.frameWidth
                        height: root.preview.frameHeight
                        color: "black"
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Graphic
                        Accessible.name: vm?.PreviewAccessibleName ?? ""
                        // Escape ends a drawing; the arrows move the selected overlay.
                        Keys.onPressed: event => event.accepted = root.main.canvas.OnPreviewKeyDown(event.key, event.modifiers)

                        Item {
                            id: previewSurface
                            objectName: "PreviewSurface"
                            anchors.fill: parent
                            CameraPicture {
                                objectName: "OutputPicture"
                                anchors.fill: parent
                                opacity: root.preview.feedOpacity
                            }
                            CameraPicture {
                                objectName: "GhostPicture"
                                anchors.fill: parent
                                opacity: 0.4
                                visible: root.preview.ghostVisible
                            }
                            CameraPicture {
                                objectName: "LiveOverPicture"
                                anchors.fill: parent
                                opacity: 0.4
                                visible: root.preview.liveOverVisible
                            }
                            Text {
                                objectName: "FeedStateText"
                                anchors.centerIn: parent
                                width: parent.width - 48
                                visible: root.preview.noteVisible
                                text: "No fresh picture from the camera engine: this is the last one it published."
                                color: "white"
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                style: Text.Outline
                                styleColor: "black"
                            }
                            Rectangle {
                                objectName: "GhostCaptionFrame"
                                anchors.left: parent.left
                                anchors.bottom: parent.bottom
                                anchors.margins: 10
                                width: ghostCaption.implicitWidth + 16
                                height: ghostCaption.implicitHeight + 8
                                radius: 4
                                color: "#B0000000"
                                visible: vm ? Conv.VisibleIf(vm.GhostCaption) : false
                                Text {
                                    id: ghostCaption
                                    objectName: "GhostCaption"
                                    anchors.centerIn: parent
                                    text: vm?.GhostCaption ?? ""
                                    color: "white"
                                }
                            }
                            OverlayCanvas {
                                anchors.fill: parent
                                vm: root.vm
                                main: root.main
                                surface: previewSurface
                                frame: previewFrame
                            }
                        }
                        // The microphone's level while a screen recording runs with it shown.
                        Rectangle {
                            objectName: "RecordingLevelFrame"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 10
                            width: 180
                            height: levelColumn.implicitHeight + 12
                            radius: 4
                            color: "#B0000000"
                            visible: Conv.VisibleIfTrue(vm?.IsRecordingAudioLevelVisible ?? false)
                            Column {
                                id: levelColumn
                                x: 8
                                y: 6
                                width: parent.width - 16
                                spacing: 4
                                Text {
                                    text: "Microphone"
                                    color: "white"
                                    font.pixelSize: 11
                                }
                                ProgressBar {
                                    objectName: "PreviewMicrophoneLevel"
                                    width: parent.width
                                    from: 0
                                    to: 1
                                    value: vm?.MicrophoneLevel ?? 0
                                    Accessible.name: "Microphone level"
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Column {
                        objectName: "Indicator"
                        spacing: 2
                        Accessible.role: Accessible.StaticText
                        Accessible.name: vm?.IndicatorAnnouncement ?? ""
                        IndicatorBadges { vm: root.vm; prefix: "Preview" }
                        Text {
                            objectName: "IndicatorDetail"
                            text: vm?.IndicatorDetail ?? ""
                            color: Skin.skinMuted
                        }
                    }
                    RowLayout {
                        objectName: "ClipsPreviewBar"
                        Layout.fillWidth: true
                        visible: false
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "SwitchUnavailableReason"
                            text: vm?.SwitchUnavailableReason ?? ""
                            visible: vm ? Conv.VisibleIf(vm.SwitchUnavailableReason) : false
                            color: Skin.skinMuted
                        }
                        Text {
                            objectName: "SwitchHotkeyText"
                            text: vm?.HotkeyText ?? ""
                            color: Skin.skinMuted
                        }
                        Button {
                            objectName: "SwitchButton"
                            text: vm?.SwitchButtonText ?? "Switch"
                            enabled: vm?.CanSwitch ?? false
                            Accessible.name: text
                            Accessible.description: vm?.SwitchUnavailableReason ?? ""
                            ToolTip.text: vm?.SwitchUnavailableReason ?? ""
                            ToolTip.visible: hovered && ToolTip.text !== ""
                            onClicked: main.OnSwitchClick()
                        }
                    }
                }
            }
            VideoMainPage {
                id: videoMain
                objectName: "VideoArea"
                anchors.fill: parent
                visible: false
                vm: root.vm
                main: root.main
            }
            TextTools {
                objectName: "TextArea"
                anchors.fill: parent
                visible: false
                vm: root.vm
                main: root.main
            }
            PhotoView {
                objectName: "PhotoArea"
                anchors.fill: parent
                visible: false
                view: root.main.photo
            }
            RecordingPage {
                objectName: "RecordingArea"
                anchors.fill: parent
                visible: false
                vm: root.vm
                main: root.main
            }
            SettingsPage {
                objectName: "SettingsArea"
                anchors.fill: parent
                visible: false
                vm: root.vm
                main: root.main
            }
            Item {
                objectName: "PresentArea"
                anchors.fill: parent
                visible: false
                Item {
                    objectName: "PresentTools"
                    width: parent.width
                    height: parent.height / 2
                    PresentToolBar {
                        width: parent.width
                        vm: root.vm
                        main: root.main
                    }
                }
                PresentMarkup {
                    objectName: "PresentBoard"
                    y: parent.height / 2
                    width: parent.width
                    height: parent.height / 2
                    vm: root.vm
                    main: root.main
                }
            }
        }
    }
    Rectangle {
        objectName: "ShowPanelStrip"
        Layout.fillHeight: true
        implicitWidth: 40
        visible: false
        radius: 6
        color: Skin.skinSurface
        Button {
            objectName: "SidePanelShowButton"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 32
            text: "\u2039"
            Accessible.name: "Show panel"
            onClicked: main.OnSidePanelShowClick()
        }
    }
    Rectangle {
        objectName: "SidePanel"
        Layout.fillHeight: true
        Layout.preferredWidth: 320
        radius: 8
        color: Skin.skinSurface
        border.color: Skin.skinBorder

        VideoSidePage {
            objectName: "VideoSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
            timeline: root.editTimeline
        }
        PhotoOptionsView {
            objectName: "PhotoSidePanel"
            anchors.fill: parent
            visible: false
            view: root.main.photoOptions
        }
        TextPanel {
            objectName: "TextSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
        }
        RecordingPanel {
            objectName: "RecordingSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
        }
        OverlaysPanel {
            objectName: "OverlaysSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
        }
        ClipsPanel {
            objectName: "ClipsSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
        }
        CameraPanel {
            objectName: "CameraSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
        }
        PresentPanel {
            objectName: "PresentSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
        }
    }
}
