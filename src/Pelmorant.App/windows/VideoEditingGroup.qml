import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The side page's editing group: the volume of the selected sound segments, the placement boxes
// of the selected upper picture and the Blur area tool with its boxes and status. The boxes show
// what `main.editFrames` (EditPreviewFrames) gives and hand it each value the user types; a box
// then shows the project's value again, so a refused or clamped number springs back.
ColumnLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject frames: main.editFrames
    spacing: 6

    component Caption: Text {
        Layout.fillWidth: true
        color: Skin.skinText
        font.bold: true
    }
    // Number `index` of `values` in a box headed and named by the model's pair; `apply(index,
    // value)` takes what the user typed.
    component ValueBox: NumberBox {
        required property int index
        required property var modelData
        property var values: []
        property var apply: null
        Layout.fillWidth: true
        objectName: modelData[1]
        header: modelData[0]
        value: values[index]
        onEdited: typed => {
            apply(index, typed)
            value = Qt.binding(() => values[index])
        }
    }

    // A drag of the thumb changes the volume once, when it ends (released or taken away); a key
    // or a click applies at once. Every notice shows the view model's volume again.
    ColumnLayout {
        objectName: "EditVolumePanel"
        Layout.fillWidth: true
        visible: root.vm ? Conv.VisibleIfSet(root.vm.EditSegmentVolume) : false
        spacing: 2
        Caption { text: "Volume" }
        Slider {
            id: volume
            objectName: "EditVolumeSlider"
            Layout.fillWidth: true
            from: 0
            to: 200
            stepSize: 1
            value: Conv.VolumeValue(root.vm?.EditSegmentVolume ?? null)
            Accessible.name: "Volume"
            onMoved: if (!pressed) root.main.video.OnEditVolumeChanged(value)
            onPressedChanged: if (!pressed) root.main.video.OnEditVolumeChanged(value)
            Connections {
                target: root.vm ? root.vm.notifier("EditSegmentVolume") : null
                function onNotified() {
                    volume.value = Conv.VolumeValue(root.vm.EditSegmentVolume)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "EditOverlayPanel"
        Layout.fillWidth: true
        visible: root.vm ? Conv.VisibleIfSet(root.vm.EditSelectedOverlay) : false
        spacing: 2
        Caption { text: "Placement" }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 8
            Repeater {
                model: [["Opacity (%)", "EditOverlayOpacityBox"], ["Left", "EditOverlayXBox"], ["Top", "EditOverlayYBox"],
                        ["Width", "EditOverlayWidthBox"], ["Height", "EditOverlayHeightBox"]]
                delegate: ValueBox {
                    values: root.frames.overlayValues
                    apply: (box, typed) => root.frames.OnEditOverlayBoxChanged(box, typed)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "EditBlurGroup"
        Layout.fillWidth: true
        spacing: 4
        Button {
            objectName: "EditBlurAreaButton"
            text: "Blur area"
            visible: root.vm?.CanBlurEditArea ?? false
            onClicked: root.frames.OnEditBlurAreaClick()
        }
        ColumnLayout {
            objectName: "EditBlurAreaPanel"
            Layout.fillWidth: true
            visible: root.vm?.EditBlurAreaOn ?? false
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: "Drag over the preview to mark the area to blur."
                color: Skin.skinMuted
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 6
                Button {
                    objectName: "EditBlurApplyButton"
                    text: "Apply"
                    enabled: root.vm?.CanApplyEditBlur ?? false
                    onClicked: root.frames.OnEditBlurApplyClick()
                }
                Button {
                    objectName: "EditBlurCancelAreaButton"
                    text: "Cancel"
                    visible: Conv.CollapsedIfTrue(root.vm?.EditBlurring ?? false)
                    onClicked: root.frames.OnEditBlurCancelAreaClick()
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 8
                Repeater {
                    model: [["Left", "EditBlurXBox"], ["Top", "EditBlurYBox"], ["Width", "EditBlurWidthBox"],
                            ["Height", "EditBlurHeightBox"]]
                    delegate: ValueBox {
                        values: root.frames.blurValues
                        apply: (side, typed) => root.frames.OnEditBlurBoxChanged(side, typed)
                    }
                }
            }
        }
        ColumnLayout {
            objectName: "EditBlurStatusPanel"
            Layout.fillWidth: true
            visible: root.vm ? Conv.VisibleIf(root.vm.EditBlurStatus) : false
            spacing: 4
            Text {
                objectName: "EditBlurStatus"
                Layout.fillWidth: true
                text: root.vm?.EditBlurStatus ?? ""
                color: Skin.skinText
                wrapMode: Text.Wrap
            }
            ProgressBar {
                objectName: "EditBlurProgress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: root.vm?.EditBlurProgress ?? 0
                visible: root.vm?.EditBlurring ?? false
            }
            Button {
                objectName: "EditBlurCancelButton"
                text: "Cancel"
                visible: root.vm?.EditBlurring ?? false
                onClicked: root.frames.OnEditBlurCancelClick()
            }
        }
    }
}
