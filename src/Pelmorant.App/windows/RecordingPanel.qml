import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Recording tab's side panel: the size estimate, the Bubble's settings and the screen
// recording's options. Switches write when the user toggles them and pickers when the user picks
// an item; a refused value comes back through the member's notice.
Flickable {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject tab: main.recording

    component Caption: Text {
        Layout.fillWidth: true
        color: Skin.skinText
        font.bold: true
        topPadding: 8
    }
    component Note: Text {
        Layout.fillWidth: true
        color: Skin.skinMuted
        wrapMode: Text.Wrap
    }

    contentWidth: width
    contentHeight: panel.height + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: panel
        x: 12
        y: 12
        width: root.width - 24
        spacing: 6

        Text {
            objectName: "SizeEstimate"
            Layout.fillWidth: true
            text: root.vm?.ScreenRecordingSizeEstimate ?? ""
            color: Skin.skinMuted
            wrapMode: Text.Wrap
        }

        // The Bubble.
        Caption { text: "Bubble" }
        Switch {
            id: bubbleSwitch
            objectName: "BubbleSwitch"
            text: "Show the Bubble"
            onToggled: bubbleWay.write(checked)
            TwoWay { id: bubbleWay; control: bubbleSwitch; shows: "checked"; source: root.vm; member: "BubbleOpen" }
        }
        PlainComboBox {
            id: shapePicker
            objectName: "BubbleShapePicker"
            Layout.fillWidth: true
            model: ["Circle", "Rounded square"]
            Accessible.name: "Shape"
            onActivated: index => shapeWay.write(index)
            TwoWay { id: shapeWay; control: shapePicker; shows: "currentIndex"; source: root.vm; member: "BubbleShapeIndex" }
        }
        PlainComboBox {
            id: cropPicker
            objectName: "BubbleCropPicker"
            // Follow face, the last item, can be chosen only while the face can be sensed.
            readonly property bool canFollowFace: root.vm?.CanBubbleFollowFace ?? false
            Layout.fillWidth: true
            model: ["Centred", root.tab.manualCrop, "Follow my face"]
            Accessible.name: "Crop"
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                objectName: "BubbleCropItem" + index
                width: cropPicker.width
                text: modelData
                enabled: index !== 2 || cropPicker.canFollowFace
                highlighted: cropPicker.highlightedIndex === index
            }
            onActivated: index => cropWay.write(index)
            TwoWay { id: cropWay; control: cropPicker; shows: "currentIndex"; source: root.vm; member: "BubbleCropIndex" }
        }
        Note {
            objectName: "BubbleCropNote"
            text: root.vm?.BubbleCropNote ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.BubbleCropNote) : false
        }
        Switch {
            id: bubbleMirror
            objectName: "BubbleMirrorSwitch"
            text: "Mirror"
            onToggled: bubbleMirrorWay.write(checked)
            TwoWay { id: bubbleMirrorWay; control: bubbleMirror; shows: "checked"; source: root.vm; member: "BubbleMirror" }
        }
        RowLayout {
            Layout.fillWidth: true
            Switch {
                id: bubbleSnap
                objectName: "BubbleSnapSwitch"
                text: "Snap to corners"
                onToggled: bubbleSnapWay.write(checked)
                TwoWay { id: bubbleSnapWay; control: bubbleSnap; shows: "checked"; source: root.vm; member: "BubbleSnapToCorner" }
            }
            InfoTip { objectName: "BubbleZoomTip"; text: root.tab.zoomTip }
        }

        // The screen recording's options.
        Caption { text: "Screen recording" }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "SavedToLine"
                Layout.fillWidth: true
                text: Conv.InfoTipLine(root.tab.savedTo)
                color: Skin.skinText
                wrapMode: Text.Wrap
            }
            InfoTip { objectName: "SavedToTip"; text: Conv.InfoTipMore(root.tab.savedTo) }
        }
        PlainComboBox {
            id: qualityPicker
            objectName: "QualityPicker"
            Layout.fillWidth: true
            model: ["Small", "Balanced", "High"]
            Accessible.name: "Quality"
            enabled: root.vm?.CanChangeScreenRecordingOptions ?? false
            onActivated: index => qualityWay.write(index)
            TwoWay { id: qualityWay; control: qualityPicker; shows: "currentIndex"; source: root.vm; member: "ScreenQualityIndex" }
        }
        PlainComboBox {
            id: frameRatePicker
            objectName: "FrameRatePicker"
            Layout.fillWidth: true
            model: ["30 frames a second", "60 frames a second"]
            Accessible.name: "Frame rate"
            enabled: root.vm?.CanChangeScreenRecordingOptions ?? false
            onActivated: index => frameRateWay.write(index)
            TwoWay { id: frameRateWay; control: frameRatePicker; shows: "currentIndex"; source: root.vm; member: "ScreenFrameRateIndex" }
        }
        Switch {
            id: microphoneSwitch
            objectName: "MicrophoneSwitch"
            text: "Microphone"
            enabled: root.vm?.CanChangeScreenRecordingOptions ?? false
            onToggled: microphoneWay.write(checked)
            TwoWay { id: microphoneWay; control: microphoneSwitch; shows: "checked"; source: root.vm; member: "RecordMicrophone" }
        }
        PlainComboBox {
            id: microphonePicker
            objectName: "MicrophonePicker"
            Layout.fillWidth: true
            model: root.vm?.MicrophoneNames ?? null
            textRole: "item"
            Accessible.name: "Microphone"
            enabled: root.vm?.CanChangeScreenRecordingOptions ?? false
            onActivated: index => microphoneIndexWay.write(index)
            // Refilling the list moves the picker's index: it shows the model's again.
            onCountChanged: microphoneIndexWay.show()
            TwoWay { id: microphoneIndexWay; control: microphonePicker; shows: "currentIndex"; source: root.vm; member: "MicrophoneIndex" }
        }
        Note {
            objectName: "MicrophoneNote"
            text: root.vm?.MicrophoneNote ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.MicrophoneNote) : false
        }
        Switch {
            id: soundLevelSwitch
            objectName: "SoundLevelSwitch"
            text: "Show the sound level while recording"
            onToggled: soundLevelWay.write(checked)
            TwoWay { id: soundLevelWay; control: soundLevelSwitch; shows: "checked"; source: root.vm; member: "ShowAudioLevelWhileRecording" }
        }
        Text {
            objectName: "SystemSoundHeader"
            Layout.fillWidth: true
            text: root.tab.systemSound
            color: Skin.skinText
            wrapMode: Text.Wrap
        }
        Switch {
            id: systemSoundSwitch
            objectName: "SystemSoundSwitch"
            text: checked ? "On" : "Off"
            Accessible.name: root.tab.systemSound
            enabled: root.vm?.CanChangeScreenRecordingOptions ?? false
            onToggled: systemSoundWay.write(checked)
            TwoWay { id: systemSoundWay; control: systemSoundSwitch; shows: "checked"; source: root.vm; member: "RecordSystemSound" }
        }
    }
}
