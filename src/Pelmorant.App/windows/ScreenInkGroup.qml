import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Screen Ink settings of the Present side panel: the pen colour, the pen width, how long fading
// strokes stay, the text size, the whiteboard size, the click-wave colour and fading with its
// combination. The sliders and the switch are two-way on the view model, which refuses values
// outside their ranges: the control then shows the stored value again. `present` (PresentTab)
// fills the two colour rows and takes their choices.
ColumnLayout {
    id: group
    required property QtObject vm
    required property QtObject present

    // One whole-number setting: its caption and value above a slider over its valid range.
    component InkSlider: ColumnLayout {
        id: line
        required property QtObject source
        required property string name
        required property string caption
        required property string member
        required property real minimum
        required property real maximum
        property string unit: ""

        Layout.fillWidth: true
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: line.caption
                color: Skin.skinText
                elide: Text.ElideRight
            }
            Text {
                objectName: line.name + "Value"
                text: Math.round(slider.value) + line.unit
                color: Skin.skinMuted
            }
        }
        Slider {
            id: slider
            objectName: line.name
            Layout.fillWidth: true
            from: line.minimum
            to: line.maximum
            stepSize: 1
            snapMode: Slider.SnapAlways
            Accessible.name: line.caption
            onMoved: way.write(value)
            TwoWay { id: way; control: slider; shows: "value"; source: line.source; member: line.member }
        }
    }

    spacing: 6

    Text {
        Layout.fillWidth: true
        text: "Screen Ink"
        color: Skin.skinText
        font.bold: true
        topPadding: 8
    }
    Text {
        text: "Pen colour"
        color: Skin.skinText
    }
    ColorSwatchRow {
        objectName: "PenColorRow"
        Layout.fillWidth: true
        label: "Pen colour"
        showsMoreColours: false
        showsEyedropper: false
        colorPalette: group.present.penColours
        dimmed: group.present.takenColours
        color: group.present.penColour
        onChosen: colour => group.present.OnPenColourChosen(colour)
    }
    InkSlider {
        source: group.vm
        name: "PenWidthSlider"
        caption: "Pen width"
        member: "PenWidth"
        minimum: 2
        maximum: 20
    }
    InkSlider {
        source: group.vm
        name: "FadeSecondsSlider"
        caption: "Fading strokes stay for"
        member: "FadeSeconds"
        minimum: 1
        maximum: 30
        unit: " s"
    }
    InkSlider {
        source: group.vm
        name: "TextSizeSlider"
        caption: "Text size"
        member: "TextSize"
        minimum: 12
        maximum: 120
    }
    InkSlider {
        source: group.vm
        name: "WhiteboardPercentSlider"
        caption: "Whiteboard size"
        member: "WhiteboardPercent"
        minimum: 40
        maximum: 95
        unit: " %"
    }
    Text {
        text: "Click wave colour"
        color: Skin.skinText
    }
    ColorSwatchRow {
        objectName: "WaveColorRow"
        Layout.fillWidth: true
        label: "Click wave colour"
        showsMoreColours: false
        showsEyedropper: false
        colorPalette: group.present.waveColours
        color: group.present.waveColour
        onChosen: colour => group.present.OnWaveColourChosen(colour)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Switch {
            id: fade
            objectName: "FadeSwitch"
            Layout.fillWidth: true
            text: "Fade new strokes"
            // The combination that switches fading, for screen readers; none without one.
            Accessible.description: group.vm?.FadeHotkeyCombo ?? ""
            onToggled: fadeWay.write(checked)
            TwoWay { id: fadeWay; control: fade; shows: "checked"; source: group.vm; member: "Fade" }
        }
        Text {
            objectName: "FadeHotkeyCombo"
            text: group.vm?.FadeHotkeyCombo ?? ""
            color: Skin.skinMuted
        }
    }
}
