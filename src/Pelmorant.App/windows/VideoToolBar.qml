import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The video editor's toolbar: play or pause with the time, the timeline's commands on its
// selection and playhead, and Fit. Each button is enabled by the view model's state.
RowLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    required property EditTimelineView timeline
    spacing: 6

    component ToolButton: Button {
        leftPadding: 10
        rightPadding: 10
        ToolTip.visible: hovered && ToolTip.text !== ""
        ToolTip.delay: 500
    }

    ToolButton {
        objectName: "EditPlayButton"
        enabled: root.vm?.CanPlayEdit ?? false
        Accessible.name: root.vm?.EditPlayButtonText ?? ""
        contentItem: Row {
            spacing: 6
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "EditPlayGlyph"
                glyph: Conv.PlayGlyph(root.vm?.EditPlaying ?? false)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "EditPlayCaption"
                text: root.vm?.EditPlayButtonText ?? ""
                color: Skin.skinText
            }
        }
        onClicked: root.main.OnEditPlayClick()
    }
    Text {
        objectName: "EditTimeText"
        text: root.vm?.EditTimeText ?? ""
        color: Skin.skinText
    }
    Item { Layout.fillWidth: true }
    ToolButton {
        objectName: "EditSplitButton"
        text: "Split"
        enabled: root.vm?.CanSplitEdit ?? false
        onClicked: root.timeline.SplitAtPlayhead()
    }
    ToolButton {
        objectName: "EditJoinButton"
        text: "Join"
        enabled: root.vm?.CanJoinEdit ?? false
        onClicked: root.timeline.JoinSelection()
    }
    ToolButton {
        objectName: "EditDeleteButton"
        text: "Delete"
        enabled: root.vm?.CanDeleteEdit ?? false
        onClicked: root.timeline.DeleteSelection()
    }
    Rectangle {
        objectName: "EditSilencesSeparator"
        visible: root.vm?.CanRemoveEditSilences ?? false
        implicitWidth: 1
        Layout.fillHeight: true
        Layout.margins: 4
        color: Skin.skinBorder
    }
    ToolButton {
        objectName: "EditSilencesButton"
        text: "Silences"
        visible: root.vm?.CanRemoveEditSilences ?? false
        enabled: root.vm?.CanRunEditSilences ?? false
        Accessible.name: root.vm?.EditSilenceButtonText ?? ""
        ToolTip.text: root.vm?.EditSilenceButtonText ?? ""
        onClicked: root.timeline.RemoveSilences()
    }
    ToolButton {
        objectName: "EditLinkButton"
        text: "Link"
        enabled: root.vm?.CanLinkEdit ?? false
        ToolTip.text: Conv.CommandKeyText("Link the selected Segments (Ctrl+L)")
        onClicked: root.timeline.LinkSelection()
    }
    ToolButton {
        objectName: "EditUnlinkButton"
        text: "Unlink"
        enabled: root.vm?.CanUnlinkEdit ?? false
        ToolTip.text: Conv.CommandKeyText("Unlink the selected Segments (Ctrl+Shift+L)")
        onClicked: root.timeline.UnlinkSelection()
    }
    ToolButton {
        objectName: "EditFitButton"
        text: "Fit"
        enabled: root.vm?.CanFitEdit ?? false
        onClicked: root.main.OnEditFitClick()
    }
}
