import QtQuick
import Pelmorant.Bindings
import Pelmorant.Controls

// What meeting apps see now, and the recording time while something records.
Rectangle {
    id: chip
    required property QtObject vm
    readonly property string accessibleName: vm?.StatusChipText ?? ""
    objectName: "StatusChip"
    implicitWidth: chipRow.implicitWidth + 16
    implicitHeight: chipRow.implicitHeight + 8
    radius: height / 2
    color: Skin.skinSurface
    border.color: Skin.skinBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleName

    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            objectName: "RecordingBadge"
            visible: vm ? Conv.VisibleIf(vm.StatusChipRecordingText) : false
            width: recordingText.implicitWidth + 12
            height: recordingText.implicitHeight + 4
            radius: height / 2
            color: "#D13438"
            Text {
                id: recordingText
                objectName: "RecordingText"
                anchors.centerIn: parent
                text: vm?.StatusChipRecordingText ?? ""
                color: "white"
            }
        }
        IndicatorBadges { vm: chip.vm }
    }
}
