import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Recording tab's main page: Record, the notices, the running recording's status and the
// microphone's level, the recent recordings and the card of what will be recorded. `main.recording`
// (RecordingTab) runs its buttons; a recent row's buttons hand it their row.
Rectangle {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject tab: main.recording
    // The target's picture, or null.
    readonly property QtObject targetPicture: vm?.ScreenRecordingTargetPicture ?? null

    component Note: Text {
        Layout.fillWidth: true
        color: Skin.skinMuted
        wrapMode: Text.Wrap
    }

    radius: 8
    color: Skin.skinSurface
    border.color: Skin.skinBorder
    clip: true

    Flickable {
        id: scroller
        objectName: "RecordingScroller"
        anchors.fill: parent
        anchors.margins: 16
        contentWidth: width
        contentHeight: page.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        RowLayout {
            id: page
            width: scroller.width - 12
            spacing: 16

            ColumnLayout {
                objectName: "RecordingMainColumn"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8

                Button {
                    objectName: "RecordScreenButton"
                    text: root.vm?.ScreenRecordButtonText ?? "Record"
                    enabled: root.vm?.CanRecordScreen ?? false
                    highlighted: true
                    Accessible.description: root.tab.recordHelp
                    onClicked: root.tab.OnRecordScreenClick()
                }
                InfoBar {
                    objectName: "MicrophoneDeniedBar"
                    Layout.fillWidth: true
                    open: root.vm?.IsMicrophoneDenied ?? false
                    closable: false
                    message: root.tab.microphoneDenied
                    Button {
                        objectName: "RecordWithoutMicrophoneButton"
                        text: "Record without the microphone"
                        onClicked: root.tab.OnRecordWithoutMicrophoneClick()
                    }
                    Button {
                        objectName: "MicrophonePrivacyLink"
                        text: "Open sound settings"
                        flat: true
                        onClicked: root.tab.OnMicrophonePrivacyClick()
                    }
                }
                Note {
                    objectName: "ScreenRecordingNotice"
                    text: root.vm?.ScreenRecordingNotice ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.ScreenRecordingNotice) : false
                }
                Note {
                    objectName: "RecordingsFolderNotice"
                    text: root.vm?.ScreenRecordingsFolderNotice ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.ScreenRecordingsFolderNotice) : false
                }
                RowLayout {
                    objectName: "ScreenRecordingStatusPanel"
                    Layout.fillWidth: true
                    visible: root.vm ? Conv.VisibleIf(root.vm.ScreenRecordingStatus) : false
                    Text {
                        objectName: "ScreenRecordingStatus"
                        Layout.fillWidth: true
                        text: root.vm?.ScreenRecordingStatus ?? ""
                        visible: root.vm ? Conv.VisibleIf(root.vm.ScreenRecordingStatus) : false
                        color: Skin.skinText
                        font.pixelSize: 16
                    }
                    Button {
                        objectName: "EditLastRecordingButton"
                        text: "Edit in Video"
                        visible: Conv.VisibleIfTrue(root.vm?.CanEditLastScreenRecording ?? false)
                        onClicked: root.tab.OnEditLastScreenRecordingClick()
                    }
                }
                Note {
                    objectName: "ScreenRecordingHotkey"
                    text: root.vm?.ScreenRecordingHotkeyText ?? ""
                }
                ColumnLayout {
                    objectName: "MicrophonePanel"
                    Layout.fillWidth: true
                    visible: Conv.VisibleIfTrue(root.vm?.RecordMicrophone ?? false)
                    Text { text: "Microphone level"; color: Skin.skinText }
                    ProgressBar {
                        objectName: "MicrophoneLevelBar"
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: root.vm?.MicrophoneLevel ?? 0
                        Accessible.name: "Microphone level"
                    }
                }
                Note {
                    objectName: "BubbleHint"
                    text: "The Bubble shows in recordings of the screen it is on. Drag it where it covers nothing."
                    visible: Conv.VisibleIfTrue(root.vm?.BubbleOpen ?? false)
                }

                // Recent recordings.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Text {
                        Layout.fillWidth: true
                        text: "Recent recordings"
                        color: Skin.skinText
                        font.bold: true
                    }
                    Button {
                        objectName: "RecordingsFolderLink"
                        text: "Open folder"
                        flat: true
                        ToolTip.visible: hovered
                        ToolTip.text: root.vm?.ScreenRecordingsFolder ?? ""
                        onClicked: root.tab.OnOpenRecordingsFolderClick()
                    }
                }
                Note {
                    objectName: "RecentRecordingsNote"
                    text: root.vm?.RecentScreenRecordingsNote ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.RecentScreenRecordingsNote) : false
                }
                ColumnLayout {
                    objectName: "RecentRecordings"
                    Layout.fillWidth: true
                    spacing: 4
                    Repeater {
                        model: root.vm?.RecentScreenRecordings ?? null
                        delegate: Rectangle {
                            id: recentRow
                            required property QtObject item
                            readonly property string name: item.Name ?? ""
                            objectName: "RecentRow" + name
                            Layout.fillWidth: true
                            implicitHeight: rowContent.implicitHeight + 12
                            radius: 6
                            color: Skin.skinSurface2
                            border.color: Skin.skinBorder

                            RowLayout {
                                id: rowContent
                                objectName: "RecentRowContent" + recentRow.name
                                anchors.fill: parent
                                anchors.margins: 6
                                spacing: 8
                                Accessible.role: Accessible.ListItem
                                Accessible.name: recentRow.item.AccessibleName ?? ""

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Text {
                                        objectName: "RecentName" + recentRow.name
                                        Layout.fillWidth: true
                                        text: recentRow.name
                                        color: Skin.skinText
                                        elide: Text.ElideMiddle
                                    }
                                    Text {
                                        objectName: "RecentDetail" + recentRow.name
                                        text: recentRow.item.DetailText ?? ""
                                        color: Skin.skinMuted
                                    }
                                }
                                Button {
                                    objectName: "RecentOpen" + recentRow.name
                                    text: "Open"
                                    Accessible.name: Conv.ActionName("Open", recentRow.name)
                                    onClicked: root.tab.OnOpenRecentRecordingClick(recentRow.item)
                                }
                                Button {
                                    objectName: "RecentReveal" + recentRow.name
                                    text: "Show in folder"
                                    Accessible.name: "Show in folder " + recentRow.name
                                    onClicked: root.tab.OnRevealRecentRecordingClick(recentRow.item)
                                }
                                Button {
                                    objectName: "RecentEdit" + recentRow.name
                                    text: "Edit"
                                    Accessible.name: "Edit in Video " + recentRow.name
                                    onClicked: root.tab.OnEditRecentRecordingClick(recentRow.item)
                                }
                            }
                        }
                    }
                }
            }

            // What will be recorded.
            Rectangle {
                objectName: "TargetCard"
                Layout.preferredWidth: 300
                Layout.alignment: Qt.AlignTop
                implicitHeight: card.implicitHeight + 24
                radius: 8
                color: Skin.skinSurface2
                border.color: Skin.skinBorder

                ColumnLayout {
                    id: card
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6

                    Rectangle {
                        objectName: "TargetFrame"
                        Layout.fillWidth: true
                        Layout.preferredHeight: width * 9 / 16
                        radius: 4
                        color: "#000000"
                        Glyph {
                            objectName: "TargetPlaceholder"
                            anchors.centerIn: parent
                            glyph: "\uE7F4"
                            size: 48
                            color: "#9AA0A6"
                            visible: Conv.CollapsedIfSet(root.targetPicture)
                        }
                        Image {
                            objectName: "TargetPicture"
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectFit
                            cache: false
                            asynchronous: true
                            // Reading the pixels makes a new picture in the same member show too.
                            source: root.targetPicture && root.targetPicture.Bgra !== undefined
                                    ? Conv.ScreenPictureSource(root.targetPicture) ?? "" : ""
                            visible: Conv.VisibleIfSet(root.targetPicture)
                        }
                    }
                    Text {
                        objectName: "TargetName"
                        Layout.fillWidth: true
                        text: root.vm?.ScreenRecordingTargetName ?? ""
                        color: Skin.skinText
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "TargetDetail"
                        Layout.fillWidth: true
                        text: root.vm?.ScreenRecordingTargetDetail ?? ""
                        color: Skin.skinMuted
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "ChangeTargetButton"
                        text: "Change"
                        enabled: root.vm?.CanChangeScreenRecordingTarget ?? false
                        onClicked: root.tab.OnChangeScreenTargetClick()
                    }
                }
            }
        }
    }
}
