import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Overlays tab's side panel: the overlays on the camera picture, the selected one's editor,
// the selected pet's options and actions, the drawing's tools and the buttons that add overlays.
// `main.overlays` (OverlaysPanel) runs its buttons and keys, `main.colours` (ColourRows) its colour
// rows; a row hands its item in. The list shows the view model's selected overlay.
Flickable {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject overlays: main.overlays
    readonly property QtObject colours: main.colours
    readonly property string selectedId: vm?.SelectedOverlay?.Id ?? ""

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
    component FieldLabel: Text {
        color: Skin.skinText
    }
    // A whole-number box written back on every change.
    component NumberBox: SpinBox {
        id: box
        required property QtObject source
        required property string member
        Layout.fillWidth: true
        editable: true
        from: -100000
        to: 100000
        onValueModified: boxWay.write(value)
        TwoWay { id: boxWay; control: box; shows: "value"; source: box.source; member: box.member }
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

        Rectangle {
            objectName: "DrawingBanner"
            Layout.fillWidth: true
            implicitHeight: bannerText.implicitHeight + 12
            radius: 4
            color: Skin.skinAccent
            visible: root.vm?.IsDrawingOverlay ?? false
            Text {
                id: bannerText
                x: 8
                y: 6
                width: parent.width - 16
                text: "Drawing: draw on the preview with the left button, erase with the right one. Esc ends."
                color: Skin.skinOnAccent
                wrapMode: Text.Wrap
            }
        }

        Caption { text: "Overlays" }
        ListView {
            id: overlayList
            objectName: "OverlayList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(contentHeight, 40), 200)
            clip: true
            activeFocusOnTab: true
            spacing: 2
            model: root.vm?.Overlays ?? null
            delegate: ItemDelegate {
                id: overlayRow
                required property QtObject item
                readonly property string title: item.Title ?? ""
                objectName: "OverlayRow" + title
                width: ListView.view.width
                highlighted: (item.Id ?? "") === root.selectedId
                Accessible.name: title
                onClicked: root.overlays.OnOverlaySelectionChanged(item)
                // Space turns the focused row's overlay on or off, whichever row is selected.
                Keys.onPressed: event => event.accepted = activeFocus && root.overlays.OnOverlayListKeyDown(event.key, item)

                contentItem: RowLayout {
                    spacing: 6
                    PlainCheckBox {
                        id: shown
                        objectName: "OverlayShown" + overlayRow.title
                        Accessible.name: Conv.ShowName(overlayRow.title)
                        onToggled: shownWay.write(checked)
                        TwoWay { id: shownWay; control: shown; shows: "checked"; source: overlayRow.item; member: "Visible" }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: overlayRow.title
                        color: Skin.skinText
                        elide: Text.ElideRight
                    }
                }
            }
        }
        Note {
            text: "Add a text, a picture, a pet or a drawing below."
            visible: overlayList.count === 0
        }

        // The selected overlay.
        ColumnLayout {
            objectName: "SelectedOverlayPanel"
            Layout.fillWidth: true
            visible: root.vm?.HasSelectedOverlay ?? false
            spacing: 6

            // The selected pet.
            ColumnLayout {
                objectName: "PetPanel"
                Layout.fillWidth: true
                visible: root.vm?.IsPetSelected ?? false
                spacing: 6
                Caption { text: "Pet" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: root.overlays.petActions
                        delegate: Button {
                            required property var modelData
                            objectName: "PetActionButton" + modelData.name
                            text: modelData.title
                            Accessible.name: modelData.title
                            Accessible.description: modelData.hotkey
                            ToolTip.visible: hovered && modelData.hotkey !== ""
                            ToolTip.text: modelData.hotkey
                            onClicked: root.overlays.OnPetActionClick(modelData.name)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Note {
                        objectName: "PetActionsLine"
                        text: Conv.InfoTipLine(root.overlays.petActionsNote)
                    }
                    InfoTip { objectName: "PetActionsTip"; text: Conv.InfoTipMore(root.overlays.petActionsNote) }
                }
                Switch {
                    id: follows
                    objectName: "FollowFaceSwitch"
                    text: "Follow my face"
                    enabled: root.vm?.CanToggleFollowFace ?? false
                    onToggled: followsWay.write(checked)
                    TwoWay { id: followsWay; control: follows; shows: "checked"; source: root.vm; member: "SelectedPetFollowsFace" }
                }
                Switch {
                    id: reacts
                    objectName: "ReactToFaceSwitch"
                    text: "React to my face"
                    enabled: root.vm?.CanToggleReactToFace ?? false
                    Accessible.description: root.vm?.SelectedPetReactions ?? ""
                    onToggled: reactsWay.write(checked)
                    TwoWay { id: reactsWay; control: reacts; shows: "checked"; source: root.vm; member: "SelectedPetReactsToFace" }
                }
                Note {
                    objectName: "PetReactions"
                    text: root.vm?.SelectedPetReactions ?? ""
                }
                Switch {
                    id: climbs
                    objectName: "ClimbSwitch"
                    text: "Climb on my head"
                    enabled: root.vm?.CanToggleClimbs ?? false
                    onToggled: climbsWay.write(checked)
                    TwoWay { id: climbsWay; control: climbs; shows: "checked"; source: root.vm; member: "SelectedPetClimbs" }
                }
                Note {
                    objectName: "PetClimbNote"
                    text: root.vm?.PetClimbNote ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.PetClimbNote) : false
                }
                Note {
                    objectName: "PetFaceSensingNote"
                    text: root.vm?.FaceSensingNote ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.FaceSensingNote) : false
                }
            }

            // The text of a text overlay, written back when the box loses the focus.
            TextField {
                id: textBox
                objectName: "OverlayTextBox"
                Layout.fillWidth: true
                visible: root.vm?.IsTextOverlaySelected ?? false
                placeholderText: "Text"
                Accessible.name: "Overlay text"
                onActiveFocusChanged: {
                    if (!activeFocus)
                        textWay.write(text)
                }
                TwoWay { id: textWay; control: textBox; shows: "text"; source: root.vm; member: "EditText" }
            }
            ColumnLayout {
                objectName: "TextPanel"
                Layout.fillWidth: true
                visible: root.vm?.IsTextOverlaySelected ?? false
                spacing: 6
                FieldLabel { text: "Font size" }
                NumberBox {
                    objectName: "FontSizeBox"
                    source: root.vm
                    member: "EditFontSize"
                    from: 1
                    to: 1000
                    Accessible.name: "Font size"
                }
                FieldLabel { text: "Text colour" }
                ColorSwatchRow {
                    objectName: "TextColourRow"
                    Layout.fillWidth: true
                    label: "Text colour"
                    colorPalette: root.colours.inkPalette
                    recent: root.colours.textRecent
                    color: root.colours.textColour
                    showsEyedropper: false
                    onChosen: colour => root.colours.OnTextColourChosen(colour)
                    onPicking: colour => root.colours.OnTextColourPicking(colour)
                    onPickerClosed: cancelled => root.colours.OnTextPickerClosed(cancelled)
                }
            }
            FieldLabel { text: "Opacity" }
            Slider {
                id: opacitySlider
                objectName: "OpacitySlider"
                Layout.fillWidth: true
                from: 0
                to: 100
                stepSize: 1
                Accessible.name: "Opacity"
                onMoved: opacityWay.write(value)
                TwoWay { id: opacityWay; control: opacitySlider; shows: "value"; source: root.vm; member: "EditOpacity" }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 8
                rowSpacing: 2
                FieldLabel { text: "X" }
                FieldLabel { text: "Y" }
                NumberBox { objectName: "OverlayXBox"; source: root.vm; member: "EditX"; Accessible.name: "X" }
                NumberBox { objectName: "OverlayYBox"; source: root.vm; member: "EditY"; Accessible.name: "Y" }
                FieldLabel { text: "Width" }
                FieldLabel { text: "Height" }
                NumberBox { objectName: "OverlayWidthBox"; source: root.vm; member: "EditWidth"; Accessible.name: "Width" }
                NumberBox { objectName: "OverlayHeightBox"; source: root.vm; member: "EditHeight"; Accessible.name: "Height" }
            }
            Button {
                objectName: "DeleteOverlayButton"
                text: "Delete"
                onClicked: root.overlays.OnDeleteOverlayClick()
            }
        }

        // The drawing in progress.
        ColumnLayout {
            objectName: "DrawingPanel"
            Layout.fillWidth: true
            visible: root.vm?.IsDrawingOverlay ?? false
            spacing: 6
            Caption { text: "Drawing" }
            ColorSwatchRow {
                objectName: "DrawColourRow"
                Layout.fillWidth: true
                label: "Pen colour"
                colorPalette: root.colours.inkPalette
                color: root.colours.drawColour
                showsMoreColours: false
                showsEyedropper: false
                onChosen: colour => root.colours.OnDrawColourChosen(colour)
            }
            FieldLabel { text: "Pen width" }
            Slider {
                id: penWidth
                objectName: "DrawPenWidthSlider"
                Layout.fillWidth: true
                from: 2
                to: 20
                stepSize: 1
                Accessible.name: "Pen width"
                onMoved: penWay.write(value)
                TwoWay { id: penWay; control: penWidth; shows: "value"; source: root.vm; member: "DrawPenWidth" }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Button {
                    objectName: "UndoStrokeButton"
                    text: "Undo"
                    enabled: root.vm?.CanUndoOverlayStroke ?? false
                    onClicked: root.overlays.OnUndoDrawStrokeClick()
                }
                Button {
                    objectName: "ClearDrawingButton"
                    text: "Clear"
                    enabled: root.vm?.CanUndoOverlayStroke ?? false
                    onClicked: root.overlays.OnClearDrawingClick()
                }
                Button {
                    objectName: "DoneDrawingButton"
                    text: "Done"
                    onClicked: root.overlays.OnDoneDrawingClick()
                }
            }
        }

        // Adding overlays.
        Caption { text: "Add" }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Button {
                objectName: "AddTextOverlayButton"
                text: "Text"
                Accessible.name: "Add text"
                onClicked: root.overlays.OnAddTextClick()
            }
            Button {
                objectName: "AddPictureOverlayButton"
                text: "Picture"
                Accessible.name: "Add picture"
                onClicked: root.overlays.OnAddImageClick()
            }
            Button {
                id: addPet
                objectName: "AddPetButton"
                text: "Pet \u25BE"
                Accessible.name: "Add pet"
                enabled: !root.overlays.addingPet
                onClicked: addPetMenu.open()

                // Rebuilt at every opening from the starter pets.
                Menu {
                    id: addPetMenu
                    objectName: "AddPetMenu"
                    y: addPet.height
                    onAboutToShow: {
                        while (count > 0)
                            takeItem(0).destroy()
                        const pets = root.overlays.OnAddPetMenuOpening()
                        for (const pet of pets)
                            addItem(petItem.createObject(null, { name: pet.name, text: pet.title }))
                        if (pets.length === 0)
                            addItem(petItem.createObject(null, { text: "No starter pets were installed with Pelmorant", enabled: false }))
                    }
                }
                Component {
                    id: petItem
                    MenuItem {
                        property string name
                        objectName: "AddPet" + name
                        onTriggered: root.overlays.OnAddPetClick(name)
                    }
                }
            }
            Button {
                objectName: "DrawOverlayButton"
                text: "Draw"
                checkable: true
                checked: root.vm?.IsDrawingOverlay ?? false
                onClicked: {
                    root.overlays.OnDrawOverlayClick()
                    checked = Qt.binding(() => root.vm?.IsDrawingOverlay ?? false)
                }
            }
        }
    }
}
