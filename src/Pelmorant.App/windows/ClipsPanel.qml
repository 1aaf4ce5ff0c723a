import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Clips tab's side panel: the Stand-In Clips, recording and importing one, and the two
// Stand-In switches. `main.clips` (ClipsPanel) runs its buttons and keys; a row hands it its item.
// The list shows the view model's selected Clip; a click asks the view model, which may refuse.
ColumnLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject clips: main.clips
    readonly property string selectedId: vm?.SelectedClip?.Id ?? ""

    component Note: Text {
        Layout.fillWidth: true
        color: Skin.skinMuted
        wrapMode: Text.Wrap
    }

    spacing: 6

    Text {
        Layout.topMargin: 12
        Layout.leftMargin: 12
        text: "Stand-In Clips"
        color: Skin.skinText
        font.bold: true
    }
    ListView {
        id: clipList
        objectName: "ClipList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        clip: true
        activeFocusOnTab: true
        spacing: 2
        model: root.vm?.Clips ?? null
        delegate: ItemDelegate {
            id: clipRow
            required property QtObject item
            readonly property string name: item.Name ?? ""
            objectName: "ClipRow" + name
            width: ListView.view.width
            highlighted: (item.Id ?? "") === root.selectedId
            Accessible.name: item.AccessibleName ?? ""
            onClicked: root.clips.OnClipSelectionChanged(item)
            // Only while the row itself has the focus, not one of its buttons.
            Keys.onPressed: event => event.accepted = activeFocus && root.clips.OnClipListKeyDown(event.key, item)

            contentItem: RowLayout {
                spacing: 6
                Text {
                    objectName: "ClipSelectedIcon" + clipRow.name
                    text: "\u2713"
                    visible: clipRow.item.IsSelected ?? false
                    color: Skin.skinAccent
                    font.bold: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: clipRow.name
                        color: Skin.skinText
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        spacing: 8
                        Text { text: clipRow.item.DurationText ?? ""; color: Skin.skinMuted }
                        Text {
                            text: "Selected"
                            visible: clipRow.item.IsSelected ?? false
                            color: Skin.skinAccent
                        }
                    }
                }
                Button {
                    objectName: "RenameClip" + clipRow.name
                    text: "Rename"
                    flat: true
                    leftPadding: 6
                    rightPadding: 6
                    Accessible.name: "Rename " + clipRow.name
                    onClicked: root.clips.OnRenameClipClick(clipRow.item)
                }
                Button {
                    objectName: "DeleteClip" + clipRow.name
                    text: "Delete"
                    flat: true
                    leftPadding: 6
                    rightPadding: 6
                    Accessible.name: "Delete " + clipRow.name
                    onClicked: root.clips.OnDeleteClipClick(clipRow.item)
                }
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 6

        Text {
            objectName: "RecordingTime"
            text: root.vm?.RecordingText ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.RecordingText) : false
            color: "#D13438"
            font.bold: true
        }
        Note {
            objectName: "ClipSelectionCaption"
            text: root.vm?.ClipSelectionCaption ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.ClipSelectionCaption) : false
        }
        Switch {
            id: showMe
            objectName: "ShowMeSwitch"
            text: "Show me over the Stand-In"
            onToggled: showMeWay.write(checked)
            TwoWay { id: showMeWay; control: showMe; shows: "checked"; source: root.vm; member: "ShowMeDuringStandIn" }
        }
        Switch {
            id: border
            objectName: "StandInBorderSwitch"
            text: "Screen border on Stand-In"
            onToggled: borderWay.write(checked)
            TwoWay { id: borderWay; control: border; shows: "checked"; source: root.vm; member: "StandInBorder" }
        }
        RowLayout {
            spacing: 8
            Button {
                objectName: "RecordButton"
                text: root.vm?.RecordButtonText ?? "Record"
                enabled: root.vm?.CanEditClips ?? false
                Accessible.name: root.vm?.RecordButtonAccessibleName ?? "Record"
                onClicked: root.clips.OnRecordClick()
            }
            Button {
                objectName: "ImportButton"
                text: "Import"
                enabled: root.vm?.CanEditClips ?? false
                onClicked: root.clips.OnImportClick()
            }
        }
    }
}
