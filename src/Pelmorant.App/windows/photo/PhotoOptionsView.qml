import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Photo tab's side panel. `view` (PhotoOptionsView) runs every handler and writes the view
// model's values into the named controls; the bindings read `view.Photo` only, null until the
// panel is attached, when the fallbacks hold.
Flickable {
    id: root
    required property QtObject view
    readonly property QtObject photo: view.Photo
    readonly property bool hasPicture: photo?.HasPicture ?? false

    // A tool toggle: shows whether its tool is on; a click chooses it. Its key only describes
    // itself: the canvas's letter keys choose tools.
    component ToolToggle: Button {
        property int tool
        property string tip
        property string accessibleName
        checkable: false
        enabled: root.hasPicture
        Accessible.name: accessibleName
        Accessible.description: tip
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
        onClicked: root.view.OnToolToggleClick(tool)
    }
    component StyleToggle: Button {
        property int style
        property string tip
        checkable: false
        ToolTip.visible: hovered
        ToolTip.text: tip
        Accessible.description: tip
        onClicked: root.view.OnTextStyleClick(style, !checked)
    }
    component AdjustmentSlider: Slider {
        from: -100
        to: 100
        stepSize: 1
        enabled: root.hasPicture
        onValueChanged: root.view.OnAdjustmentChanged()
        onPressedChanged: if (!pressed) root.view.OnAdjustmentReleased()
        Keys.onReleased: root.view.OnAdjustmentReleased()
    }
    component Caption: Text {
        color: Skin.skinText
    }
    component ColourRow: ColorSwatchRow {
        required property int row
        Layout.fillWidth: true
        onChosen: colour => root.view.OnColorChosen(row, colour)
        onPicking: colour => root.view.OnColorPicking(row, colour)
        onPickerClosed: cancelled => root.view.OnPickerClosed(row, cancelled)
        onEyedropperToggled: on => root.view.OnEyedropperToggled(row, on)
    }

    contentWidth: width
    contentHeight: panel.height + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Component.onCompleted: view.OnLoading()

    ColumnLayout {
        id: panel
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        Text {
            objectName: "NoPictureHint"
            Layout.fillWidth: true
            text: "Open or paste a picture to edit it."
            color: Skin.skinMuted
            wrapMode: Text.Wrap
            visible: root.photo ? Conv.CollapsedIfTrue(root.photo.HasPicture) : true
        }
        GridLayout {
            objectName: "PictureOptionsGrid"
            Layout.fillWidth: true
            columns: 2
            visible: root.hasPicture

            FocusScope {
                id: handle
                objectName: "DragOutHandle"
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                visible: root.hasPicture
                activeFocusOnTab: true
                Accessible.role: Accessible.Graphic
                Accessible.name: "Drag the picture out"
                Accessible.description: Conv.CommandKeyText("Drag the picture into another app, such as the file manager, a document or a chat. Copy (Ctrl+C) does the same from the keyboard.")
                Keys.onPressed: event => event.accepted = root.view.OnDragOutKeyDown(event.key)

                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: Skin.skinSurface2
                    border.color: handle.activeFocus ? Skin.skinAccent : Skin.skinBorder
                    Glyph {
                        anchors.centerIn: parent
                        glyph: "\uE7C8"
                        size: 24
                        color: Skin.skinText
                    }
                }
                MouseArea {
                    id: surface
                    property point pressedAt
                    property bool dragging: false
                    objectName: "DragOutSurface"
                    anchors.fill: parent
                    enabled: root.hasPicture
                    onPressed: mouse => {
                        pressedAt = Qt.point(mouse.x, mouse.y)
                        dragging = false
                        handle.forceActiveFocus()
                    }
                    onPositionChanged: mouse => {
                        if (!pressed || dragging)
                            return
                        if (Math.hypot(mouse.x - pressedAt.x, mouse.y - pressedAt.y) >= Qt.styleHints.startDragDistance) {
                            dragging = true
                            root.view.OnDragOutStarting()
                        }
                    }
                    onClicked: if (!dragging) root.view.OnDragOutTapped()
                }
            }
            Text {
                objectName: "StatusText"
                Layout.fillWidth: true
                text: root.photo?.Status ?? ""
                visible: root.photo ? Conv.VisibleIf(root.photo.Status) : false
                color: Skin.skinText
                wrapMode: Text.Wrap
            }
        }

        Expander {
            objectName: "FirstExpander"
            Layout.fillWidth: true
            header: "Adjust"
            expanded: true
            visible: root.hasPicture

            Caption { text: "Brightness" }
            AdjustmentSlider { objectName: "BrightnessSlider"; width: parent.width }
            Caption { text: "Contrast" }
            AdjustmentSlider { objectName: "ContrastSlider"; width: parent.width }
            Caption { text: "Saturation" }
            AdjustmentSlider { objectName: "SaturationSlider"; width: parent.width }
            Caption { text: "Sharpen" }
            AdjustmentSlider { objectName: "SharpenSlider"; width: parent.width; from: 0 }
            Switch {
                objectName: "GrayscaleSwitch"
                text: "Black and white"
                enabled: root.hasPicture
                onToggled: root.view.OnGrayscaleToggled()
            }
            Button {
                objectName: "ResetAdjustmentsButton"
                text: "Reset"
                enabled: root.hasPicture
                onClicked: root.view.OnResetAdjustmentsClick()
            }
        }

        Expander {
            id: annotate
            objectName: "AnnotateExpander"
            Layout.fillWidth: true
            header: "Annotate"
            // Two-way on IsAnnotateOpen: the user's flip is written back (the bridge takes it only
            // once the panel is attached), then the control follows the member again.
            function follow() {
                expanded = Qt.binding(() => root.photo?.IsAnnotateOpen ?? true)
            }
            expanded: root.photo?.IsAnnotateOpen ?? true
            visible: root.hasPicture
            onToggledByUser: expanded => {
                if (root.photo)
                    root.photo.IsAnnotateOpen = expanded
                follow()
            }

            WrapPanel {
                objectName: "OptionsWrapGrid"
                width: parent.width
                spacing: 4

                ToolToggle { objectName: "SelectToggle"; text: "Select"; tool: 0; checked: root.photo?.IsSelectOn ?? false }
                ToolToggle { objectName: "TextToggle"; text: "Text"; tool: 5; checked: root.photo?.IsTextOn ?? false
                    Accessible.description: Conv.CommandKeyText("Click the picture where the text starts, then type it. Ctrl+V pastes copied text, such as from Grab text.") }
                ToolToggle { objectName: "PenToggle"; text: "Pen"; tool: 6; checked: root.photo?.IsPenOn ?? false }
                ToolToggle { objectName: "HighlighterToggle"; text: "Highlighter"; tool: 7; checked: root.photo?.IsHighlighterOn ?? false }
                ToolToggle { objectName: "ArrowToggle"; text: "Arrow"; tool: 8; checked: root.photo?.IsArrowOn ?? false }
                ToolToggle { objectName: "RectangleToggle"; text: "Rectangle"; tool: 9; checked: root.photo?.IsRectangleOn ?? false }
                ToolToggle { objectName: "EllipseToggle"; text: "Ellipse"; tool: 10; checked: root.photo?.IsEllipseOn ?? false }
                ToolToggle { objectName: "BlurToggle"; text: "Blur"; tool: 2; checked: root.photo?.IsBlurOn ?? false }
                ToolToggle { objectName: "NumberToggle"; text: "Number"; tool: 3; checked: root.photo?.IsNumberOn ?? false }
                ToolToggle { objectName: "CalloutToggle"; text: "Callout"; tool: 4; checked: root.photo?.IsCalloutOn ?? false }
                ToolToggle { objectName: "EraserToggle"; text: "Eraser"; tool: 11; checked: root.photo?.IsEraserOn ?? false }
            }
            Caption { objectName: "ToolNameText"; font.bold: true }
            TextArea {
                id: textBox
                objectName: "CalloutTextBox"
                width: parent.width
                wrapMode: TextEdit.Wrap
                placeholderText: "Type the text"
                color: Skin.skinText
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.HasSelectedText) : false
                onTextChanged: root.view.OnCalloutTextChanged()
                onActiveFocusChanged: if (!activeFocus) root.view.OnCalloutTextLostFocus()
                Keys.onPressed: event => event.accepted = root.view.OnCalloutTextKeyDown(event.key, event.modifiers)
                Connections {
                    target: root.view
                    function onTextBoxFocusWanted(selectAll) {
                        Qt.callLater(() => {
                            textBox.forceActiveFocus()
                            if (selectAll)
                                textBox.selectAll()
                            else
                                textBox.cursorPosition = textBox.length
                        })
                    }
                }
            }
            Column {
                objectName: "BlurOptionsPanel"
                width: parent.width
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.IsBlurOn) : false
                Caption { text: "Blur style" }
                PlainComboBox {
                    objectName: "BlurStyleBox"
                    model: ["Blur", "Pixelate", "Black bar"]
                    onCurrentIndexChanged: root.view.OnBlurStyleChanged()
                }
            }
            Column {
                objectName: "NumberOptionsPanel"
                width: parent.width
                spacing: 4
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.ShowsNumberOptions) : false
                Caption { objectName: "NextNumberText"; text: root.photo?.NextNumberText ?? "" }
                ColourRow { objectName: "NumberFillRow"; row: 0; label: "Number fill"; width: parent.width }
                ColourRow { objectName: "NumberOutlineRow"; row: 1; label: "Number outline"; width: parent.width }
                NumberBox {
                    objectName: "NumberSizeBox"
                    header: "Size"
                    minimum: 1
                    maximum: 1000
                    onEdited: value => root.view.OnNumberSizeChanged(value)
                }
            }
            Column {
                objectName: "CalloutOptionsPanel"
                width: parent.width
                spacing: 4
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.ShowsCalloutOptions) : false
                Caption { text: "Callout shape" }
                PlainComboBox {
                    objectName: "CalloutShapeBox"
                    model: ["Rounded", "Cloud"]
                    onCurrentIndexChanged: root.view.OnCalloutShapeChanged()
                }
                ColourRow { objectName: "CalloutFillRow"; row: 2; label: "Callout fill"; width: parent.width }
                ColourRow { objectName: "CalloutInkRow"; row: 3; label: "Callout text"; width: parent.width }
                NumberBox {
                    objectName: "CalloutSizeBox"
                    header: "Text size"
                    minimum: 1
                    maximum: 1000
                    onEdited: value => root.view.OnCalloutSizeChanged(value)
                }
            }
            Column {
                objectName: "TextOptionsPanel"
                width: parent.width
                spacing: 4
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.ShowsTextOptions) : false
                Caption { text: "Font" }
                PlainComboBox {
                    id: fontBox
                    objectName: "TextFontBox"
                    width: parent.width
                    model: root.view.fonts
                    font.family: currentIndex >= 0 ? root.view.fontFamilies[currentIndex] : font.family
                    delegate: ItemDelegate {
                        required property int index
                        required property string modelData
                        width: fontBox.width
                        text: modelData
                        font.family: root.view.fontFamilies[index]
                    }
                    onCurrentIndexChanged: root.view.OnTextFontChanged()
                }
                NumberBox {
                    objectName: "TextSizeBox"
                    header: "Size"
                    minimum: 1
                    maximum: 1000
                    onEdited: value => root.view.OnTextSizeChanged(value)
                }
                Caption { text: "Alignment" }
                PlainComboBox {
                    objectName: "TextAlignBox"
                    model: ["Left", "Centre", "Right"]
                    onCurrentIndexChanged: root.view.OnTextAlignChanged()
                }
                Caption { text: "Effect" }
                PlainComboBox {
                    objectName: "TextEffectBox"
                    model: ["None", "Outline", "Shadow"]
                    onCurrentIndexChanged: root.view.OnTextEffectChanged()
                }
                ColourRow { objectName: "TextInkRow"; row: 4; label: "Text colour"; width: parent.width }
                Switch {
                    objectName: "TextBackgroundSwitch"
                    text: "Background"
                    onToggled: root.view.OnTextBackgroundToggled()
                }
                ColourRow {
                    objectName: "TextFillRow"
                    row: 5
                    label: "Background colour"
                    width: parent.width
                    visible: root.photo ? Conv.VisibleIfTrue(root.photo.TextBackground) : false
                }
                Flow {
                    spacing: 4
                    StyleToggle { objectName: "BoldToggle"; style: 0; text: "B"; font.bold: true
                        tip: Conv.CommandKeyText("Bold (Ctrl+B while typing)") }
                    StyleToggle { objectName: "ItalicToggle"; style: 1; text: "I"; font.italic: true
                        tip: Conv.CommandKeyText("Italic (Ctrl+I while typing)") }
                    StyleToggle { objectName: "UnderlineToggle"; style: 2; text: "U"; font.underline: true
                        tip: Conv.CommandKeyText("Underline (Ctrl+U while typing)") }
                }
            }
            Column {
                objectName: "ShapeOptionsPanel"
                width: parent.width
                spacing: 4
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.ShowsShapeOptions) : false
                ColourRow { objectName: "ShapeInkRow"; row: 6; label: "Colour"; width: parent.width }
                PlainComboBox {
                    objectName: "ArrowStyleBox"
                    model: ["Straight", "Double-headed", "Curved", "Tapered"]
                    visible: root.photo ? Conv.VisibleIfTrue(root.photo.ShowsArrowStyle) : false
                    onCurrentIndexChanged: root.view.OnArrowStyleChanged()
                }
                NumberBox {
                    objectName: "ShapeThicknessBox"
                    header: "Thickness"
                    minimum: 1
                    maximum: 200
                    onEdited: value => root.view.OnShapeThicknessChanged(value)
                }
                Column {
                    objectName: "ShapeFillPanel"
                    width: parent.width
                    visible: root.photo ? Conv.VisibleIfTrue(root.photo.ShowsShapeFill) : false
                    Caption { text: "Fill" }
                    ColourRow { objectName: "ShapeFillRow"; row: 7; label: "Fill"; width: parent.width }
                }
            }
        }

        Expander {
            objectName: "ThirdExpander"
            Layout.fillWidth: true
            header: "AI tools"
            expanded: true
            visible: root.hasPicture

            Button {
                objectName: "RemoveBackgroundButton"
                text: "Remove background"
                enabled: root.photo?.CanUseAi ?? false
                onClicked: root.view.OnRemoveBackgroundClick()
            }
            Button {
                objectName: "BrushToggle"
                text: "Paint an area to remove"
                checkable: false
                enabled: root.hasPicture
                checked: root.photo?.IsBrushOn ?? false
                onClicked: root.view.OnBrushToggleClick(!checked)
            }
            Column {
                objectName: "BrushOptionsPanel"
                width: parent.width
                spacing: 4
                visible: root.photo ? Conv.VisibleIfTrue(root.photo.IsBrushOn) : false
                Caption { text: "Brush size" }
                Slider {
                    objectName: "BrushSizeSlider"
                    width: parent.width
                    from: 4
                    to: 200
                    stepSize: 1
                    onValueChanged: root.view.OnBrushSizeChanged()
                }
                Flow {
                    spacing: 4
                    Button {
                        objectName: "ApplyAreaButton"
                        text: "Remove area"
                        enabled: root.photo?.HasAreaMask ?? false
                        onClicked: root.view.OnApplyAreaClick()
                    }
                    Button {
                        objectName: "ClearAreaButton"
                        text: "Clear"
                        enabled: root.photo?.HasAreaMask ?? false
                        onClicked: root.view.OnClearAreaClick()
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            SplitButton {
                id: save
                objectName: "SaveButton"
                text: "Save"
                onClicked: root.view.OnSaveClick()
            }
            Button {
                objectName: "CopyButton"
                text: "Copy"
                enabled: root.hasPicture
                ToolTip.visible: hovered
                ToolTip.text: Conv.CommandKeyText("Copy the picture (Ctrl+C; marks selected are also copied, for pasting inside Photo)")
                onClicked: root.view.OnCopyClick()
            }
        }
        Column {
            objectName: "OutputOptions"
            Layout.fillWidth: true
            spacing: 6
            visible: save.open

            RadioButtons {
                objectName: "ScaleModeButtons"
                header: "Size"
                items: ["Percent", "By width"]
                onActivated: root.view.OnOptionChanged(true)
            }
            NumberBox {
                objectName: "ScaleBox"
                header: "Scale (%)"
                minimum: 0
                maximum: 100
                onEdited: value => root.view.OnScaleValueChanged(value)
            }
            Caption { text: "Format" }
            PlainComboBox {
                objectName: "FormatBox"
                model: ["PNG", "JPEG", "WebP"]
                onCurrentIndexChanged: root.view.OnOptionChanged(false)
            }
            Slider {
                objectName: "QualitySlider"
                width: parent.width
                from: 1
                to: 100
                stepSize: 1
                onValueChanged: root.view.OnQualityChanged()
            }
            Text {
                objectName: "JpegNoteText"
                width: parent.width
                text: root.photo?.JpegNote ?? ""
                visible: root.photo ? Conv.VisibleIf(root.photo.JpegNote) : false
                color: Skin.skinMuted
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "EstimatedSizeText"
            Layout.fillWidth: true
            text: root.photo?.EstimatedSizeText ?? ""
            visible: root.photo ? Conv.VisibleIf(root.photo.EstimatedSizeText) : false
            color: Skin.skinMuted
        }
    }
}
