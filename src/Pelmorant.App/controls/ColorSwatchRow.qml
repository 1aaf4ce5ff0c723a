import QtQuick
import QtQuick.Controls.Basic
import Pelmorant.Controls

// A row of round colour swatches (an optional "none", the palette, the recent colours), then the
// "More colours" button with its picker flyout and the eyedropper toggle. The row's objectName is
// its automation id A: its parts are named A + "More", "Eyedropper", "Picker", "Hex" and each
// swatch A + the letters and digits of its text ("Recent1E90FF"); without one they have none.
Item {
    id: row

    property string label: "Colour"
    // The palette's swatches: a list of {label, color}.
    property var colorPalette: []
    property var recent: []
    // Colours whose swatches are drawn faint (for example taken by someone else).
    property var dimmed: []
    property bool allowsNone: false
    property bool showsMoreColours: true
    property bool showsEyedropper: true
    property string eyedropperTip: "Eyedropper: click the picture to take its colour. Esc cancels"
    property string eyedropperKey
    // The chosen colour, or null for none: only rings its swatch.
    property var color: null
    property bool isEyedropperOn: false

    // A swatch was clicked: its colour, or null for "none".
    signal chosen(var colour)
    // The picker's colour changes while its flyout is open.
    signal picking(color colour)
    signal pickerClosed(bool cancelled)
    signal eyedropperToggled(bool on)

    // The swatches in order: {colour (null for none), text}.
    readonly property var swatches: {
        const made = []
        if (allowsNone)
            made.push({ colour: null, text: "None" })
        for (const entry of colorPalette)
            made.push({ colour: entry.color, text: entry.label })
        for (const colour of recent)
            made.push({ colour: colour, text: "Recent: " + ColorText.Hex(colour) })
        return made
    }
    // Escape was pressed in the flyout; the picker's colour is being set by code.
    property bool cancelled: false
    property bool suppress: false

    // The letters and digits of `text` (a letter is a character with a case).
    function lettersAndDigits(text) {
        let kept = ""
        for (const c of text) {
            if ((c >= "0" && c <= "9") || c.toUpperCase() !== c.toLowerCase())
                kept += c
        }
        return kept
    }
    function idFor(suffix) {
        return objectName.length > 0 ? objectName + suffix : ""
    }
    function sameColour(a, b) {
        if (a === null || a === undefined || b === null || b === undefined)
            return (a === null || a === undefined) && (b === null || b === undefined)
        return Qt.colorEqual(a, b)
    }
    function isDimmed(colour) {
        return colour !== null && dimmed.some(other => Qt.colorEqual(other, colour))
    }
    function openPicker() {
        cancelled = false
        suppress = true
        picker.color = color === null || color === undefined ? "white" : color
        hexBox.text = ColorText.Hex(picker.color)
        suppress = false
        flyout.open()
    }
    function applyHex() {
        const parsed = ColorText.TryParseHex(hexBox.text)
        if (parsed !== undefined && parsed !== null && !sameRgb(parsed, picker.color))
            picker.color = parsed
        else
            hexBox.text = ColorText.Hex(picker.color)
    }
    function sameRgb(a, b) {
        return ColorText.Hex(a) === ColorText.Hex(b)
    }

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    Flow {
        id: grid
        width: row.width > 0 ? row.width : implicitWidth

        Repeater {
            model: row.swatches

            Item {
                width: 32
                height: 32

                RoundButton {
                    id: swatch
                    readonly property bool ringed: row.sameColour(modelData.colour, row.color)

                    objectName: row.idFor(row.lettersAndDigits(modelData.text))
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    padding: 0
                    opacity: row.isDimmed(modelData.colour) ? 0.35 : 1
                    Accessible.name: row.label + ": " + modelData.text
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.text
                    contentItem: Glyph {
                        glyph: modelData.colour === null ? "\uE711" : ""
                        size: 12
                        color: Skin.skinText
                    }
                    background: Rectangle {
                        radius: 13
                        color: modelData.colour === null ? Skin.skinSurface2 : modelData.colour
                        border.color: swatch.ringed || swatch.hovered || swatch.pressed ? Skin.skinAccent : Skin.skinBorder
                        border.width: swatch.ringed ? 3 : 1
                    }
                    onClicked: row.chosen(modelData.colour)
                }
            }
        }

        Item {
            width: 32
            height: 32
            visible: row.showsMoreColours

            RoundButton {
                id: moreButton
                objectName: row.idFor("More")
                anchors.centerIn: parent
                width: 26
                height: 26
                padding: 0
                Accessible.name: row.label + ": More colours"
                ToolTip.visible: hovered
                ToolTip.text: "More colours"
                contentItem: Glyph {
                    glyph: "\uE790"
                    size: 12
                    color: Skin.skinText
                }
                background: Rectangle {
                    radius: 13
                    color: moreButton.hovered ? Skin.skinSelected : Skin.skinSurface2
                    border.color: Skin.skinBorder
                }
                onClicked: row.openPicker()

                Popup {
                    id: flyout
                    y: moreButton.height + 4
                    padding: 12
                    // Escape is the panel's own (it marks the flyout cancelled first).
                    closePolicy: Popup.CloseOnPressOutside
                    focus: true
                    background: Rectangle {
                        radius: 8
                        color: Skin.skinSurface
                        border.color: Skin.skinBorder
                    }
                    contentItem: Column {
                        spacing: 8
                        Keys.onEscapePressed: {
                            row.cancelled = true
                            flyout.close()
                        }

                        HsvPicker {
                            id: picker
                            objectName: row.idFor("Picker")
                            Accessible.name: "Colour"
                            onColorChanged: {
                                if (row.suppress)
                                    return
                                hexBox.text = ColorText.Hex(color)
                                row.picking(color)
                            }
                        }
                        Text {
                            text: "Hex"
                            color: Skin.skinText
                        }
                        TextField {
                            id: hexBox
                            objectName: row.idFor("Hex")
                            width: 120
                            focus: true
                            placeholderText: "#RRGGBB"
                            Accessible.name: "Hex colour"
                            ToolTip.visible: hovered
                            ToolTip.text: "Type a colour such as #1E90FF or #F0A, then press Enter"
                            Keys.onReturnPressed: row.applyHex()
                            Keys.onEnterPressed: row.applyHex()
                            onActiveFocusChanged: {
                                if (!activeFocus && flyout.opened && !row.cancelled)
                                    row.applyHex()
                            }
                        }
                    }
                    onClosed: {
                        if (!row.cancelled)
                            row.applyHex()
                        row.pickerClosed(row.cancelled)
                    }
                }
            }
        }

        Item {
            width: 32
            height: 32
            visible: row.showsEyedropper

            RoundButton {
                id: eyedropper
                objectName: row.idFor("Eyedropper")
                anchors.centerIn: parent
                width: 26
                height: 26
                padding: 0
                checkable: true
                checked: row.isEyedropperOn
                Accessible.name: row.label + ": Eyedropper"
                ToolTip.visible: hovered
                ToolTip.text: row.eyedropperTip
                contentItem: Glyph {
                    glyph: "\uEF3C"
                    size: 12
                    color: eyedropper.checked ? Skin.skinOnAccent : Skin.skinText
                }
                background: Rectangle {
                    radius: 13
                    color: eyedropper.checked ? Skin.skinAccent : Skin.skinSurface2
                    border.color: Skin.skinBorder
                }
                onClicked: {
                    row.isEyedropperOn = checked
                    row.eyedropperToggled(checked)
                }
            }
        }
    }
}
