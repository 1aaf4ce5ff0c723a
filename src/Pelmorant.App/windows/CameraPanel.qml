import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Camera tab's side panel: the Live Source, framing, the camera's own settings, the background
// and the Persona. `main.camera` (CameraPanel) runs its buttons; the rest is bound to the view model.
Flickable {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject camera: main.camera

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

        // Live Source.
        Caption { text: "Camera" }
        RowLayout {
            Layout.fillWidth: true
            PlainComboBox {
                id: livePicker
                objectName: "LiveSourcePicker"
                // Shows the view model's Live Source; also after a refused choice, whose notice repeats.
                function showSelected() {
                    currentIndex = find(root.vm?.SelectedLiveSource ?? "")
                }
                Layout.fillWidth: true
                model: root.vm?.LiveSources ?? null
                textRole: "item"
                enabled: root.vm?.CanChangeLiveSource ?? false
                onActivated: index => root.camera.OnLiveSourceActivated(textAt(index))
                onCountChanged: showSelected()
                Connections {
                    target: root.vm ? root.vm.notifier("SelectedLiveSource") : null
                    function onNotified() {
                        livePicker.showSelected()
                    }
                }
            }
            Button {
                objectName: "RefreshSourcesButton"
                text: "Refresh"
                onClicked: root.camera.OnRefreshSourcesClick()
            }
        }
        Note {
            objectName: "LiveSourceCaption"
            text: root.vm?.LiveSourceCaption ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.LiveSourceCaption) : false
        }
        Note {
            objectName: "LiveSourceSharingCaption"
            text: root.vm?.LiveSourceSharingCaption ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.LiveSourceSharingCaption) : false
        }

        // Framing.
        Caption { text: "Framing" }
        Switch {
            id: mirror
            objectName: "MirrorSwitch"
            text: "Mirror"
            onToggled: mirrorWay.write(checked)
            TwoWay { id: mirrorWay; control: mirror; shows: "checked"; source: root.vm; member: "MirrorCamera" }
        }
        Text {
            text: root.vm?.DigitalZoomHeader ?? "Zoom"
            color: Skin.skinText
        }
        Slider {
            id: zoom
            objectName: "ZoomSlider"
            Layout.fillWidth: true
            from: 1
            to: 4
            enabled: root.vm?.CanChangeFraming ?? false
            onMoved: zoomWay.write(value)
            TwoWay { id: zoomWay; control: zoom; shows: "value"; source: root.vm; member: "DigitalZoom" }
        }
        Switch {
            id: faceCentred
            objectName: "KeepFaceCenteredSwitch"
            text: "Keep my face centred"
            enabled: root.vm?.CanKeepFaceCentered ?? false
            onToggled: faceWay.write(checked)
            TwoWay { id: faceWay; control: faceCentred; shows: "checked"; source: root.vm; member: "KeepFaceCentered" }
        }
        Note {
            objectName: "FaceSensingNote"
            text: root.vm?.FaceSensingNote ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.FaceSensingNote) : false
        }
        Note {
            objectName: "FramingNote"
            text: root.vm?.FramingNote ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.FramingNote) : false
        }

        // The camera's own settings.
        ColumnLayout {
            objectName: "CameraSettingsPanel"
            Layout.fillWidth: true
            visible: root.vm?.HasCameraSettings ?? false
            Caption { text: "Camera settings" }
            Repeater {
                model: root.vm?.CameraSettings ?? null
                delegate: ColumnLayout {
                    id: settingRow
                    required property QtObject item
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: settingRow.item.Label ?? ""
                            color: Skin.skinText
                        }
                        PlainCheckBox {
                            id: auto
                            objectName: "CameraSettingAuto" + (settingRow.item.Name ?? "")
                            text: "Auto"
                            onToggled: autoWay.write(checked)
                            Component.onCompleted: visible = settingRow.item.AutoSupported ?? false
                            TwoWay { id: autoWay; control: auto; shows: "checked"; source: settingRow.item; member: "Auto" }
                        }
                    }
                    Slider {
                        id: position
                        objectName: "CameraSetting" + (settingRow.item.Name ?? "")
                        Layout.fillWidth: true
                        from: 0
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        enabled: settingRow.item.CanSlide ?? false
                        Accessible.name: settingRow.item.Name ?? ""
                        onMoved: positionWay.write(Math.round(value))
                        Component.onCompleted: {
                            to = settingRow.item.Positions ?? 0
                            positionWay.show()
                        }
                        TwoWay { id: positionWay; control: position; shows: "value"; source: settingRow.item; member: "Position" }
                    }
                }
            }
            Button {
                objectName: "ResetCameraSettingsButton"
                text: "Reset camera settings"
                enabled: root.vm?.CanResetCameraSettings ?? false
                onClicked: root.camera.OnResetCameraSettingsClick()
            }
        }

        // Background.
        Caption { text: "Background" }
        RowLayout {
            id: modes
            objectName: "BackgroundModes"
            // The chosen mode's index: 0 off, 1 blur, 2 picture.
            property int selected: 0
            function showSelected() {
                const buttons = [offButton, blurButton, pictureButton]
                for (let index = 0; index < buttons.length; ++index)
                    buttons[index].checked = index === selected
            }
            function choose(index) {
                modeWay.write(index)
                showSelected()
            }
            enabled: root.vm?.CanChangeBackground ?? false
            Accessible.description: root.vm?.BackgroundNote ?? ""
            onSelectedChanged: showSelected()
            TwoWay { id: modeWay; control: modes; shows: "selected"; source: root.vm; member: "BackgroundIndex" }
            RadioButton { id: offButton; objectName: "BackgroundOff"; text: "Off"; checked: true; onClicked: modes.choose(0) }
            RadioButton { id: blurButton; objectName: "BackgroundBlur"; text: "Blur"; onClicked: modes.choose(1) }
            RadioButton { id: pictureButton; objectName: "BackgroundPicture"; text: "Picture"; onClicked: modes.choose(2) }
        }
        Slider {
            id: blur
            objectName: "BlurSlider"
            Layout.fillWidth: true
            from: 0
            to: 100
            visible: root.vm?.ShowsBlurStrength ?? false
            enabled: root.vm?.CanChangeBlurStrength ?? false
            onMoved: blurWay.write(value)
            TwoWay { id: blurWay; control: blur; shows: "value"; source: root.vm; member: "BlurStrength" }
        }
        RowLayout {
            objectName: "BackgroundPictureGroup"
            Layout.fillWidth: true
            visible: root.vm?.ShowsBackgroundPicture ?? false
            Button {
                objectName: "ChooseBackgroundButton"
                text: "Choose picture"
                enabled: root.vm?.CanChangeBackground ?? false
                onClicked: root.camera.OnChooseBackgroundImageClick()
            }
            Text {
                objectName: "BackgroundImageName"
                Layout.fillWidth: true
                text: root.vm?.BackgroundImageName ?? ""
                color: Skin.skinText
                elide: Text.ElideMiddle
            }
        }
        Note {
            objectName: "BackgroundNote"
            text: root.vm?.BackgroundNote ?? ""
            visible: root.vm ? Conv.VisibleIf(root.vm.BackgroundNote) : false
        }

        // Persona: built and bound, shown only where a Persona is offered.
        ColumnLayout {
            objectName: "PersonaGroup"
            Layout.fillWidth: true
            visible: root.vm?.PersonaOffered ?? false
            Caption { text: "Persona" }
            Note {
                text: root.vm?.PersonaUnavailableReason ?? ""
                visible: root.vm ? Conv.VisibleIf(root.vm.PersonaUnavailableReason) : false
            }
            Note {
                text: root.vm?.PersonaStatus ?? ""
                visible: root.vm ? Conv.VisibleIf(root.vm.PersonaStatus) : false
            }
            Button {
                objectName: "ResetPoseButton"
                text: "Reset pose"
                enabled: root.vm?.CanResetPose ?? false
                onClicked: root.camera.OnResetPoseClick()
            }
            Switch {
                id: persona
                objectName: "PersonaSwitch"
                text: "Use Persona"
                enabled: root.vm?.CanTogglePersona ?? false
                Accessible.description: root.vm?.PersonaUnavailableReason ?? ""
                onToggled: personaWay.write(checked)
                TwoWay { id: personaWay; control: persona; shows: "checked"; source: root.vm; member: "UsePersona" }
            }
            Button {
                objectName: "ChoosePersonaPhotoButton"
                text: "Choose photo"
                enabled: root.vm?.CanChoosePersonaPhoto ?? false
                onClicked: root.camera.OnChoosePersonaPhotoClick()
            }
            Text {
                text: root.vm?.PersonaPhotoName ?? ""
                color: Skin.skinText
            }
        }
    }
}
