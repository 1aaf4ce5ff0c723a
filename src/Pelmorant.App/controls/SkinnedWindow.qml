import QtQuick

// A window of the program in the skin's colours: its background, and the standard controls in it
// drawn in the skin's colours, dimmed while disabled. The colours that differ while disabled are
// set on the active and inactive groups by name: a colour set for every group would also
// overwrite the disabled one.
Window {
    color: Skin.skinBackground
    palette.window: Skin.skinBackground
    palette.active.windowText: Skin.skinText
    palette.inactive.windowText: Skin.skinText
    palette.base: Skin.skinSurface
    palette.alternateBase: Skin.skinSurface2
    palette.active.text: Skin.skinText
    palette.inactive.text: Skin.skinText
    palette.button: Skin.skinSurface2
    palette.active.buttonText: Skin.skinText
    palette.inactive.buttonText: Skin.skinText
    palette.light: Skin.skinSelected
    palette.midlight: Skin.skinSurface2
    palette.mid: Skin.skinBorder
    palette.dark: Skin.skinMuted
    palette.highlight: Skin.skinAccent
    palette.highlightedText: Skin.skinOnAccent
    palette.brightText: Skin.skinOnAccent
    palette.placeholderText: Skin.skinMuted
    palette.disabled.windowText: Skin.skinMuted
    palette.disabled.text: Skin.skinMuted
    palette.disabled.buttonText: Skin.skinMuted
}
