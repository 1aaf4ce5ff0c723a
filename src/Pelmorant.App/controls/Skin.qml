pragma Singleton
import QtQuick

// The skin's colours that the windows draw with (the resources "SkinBackground" .. "SkinScrim",
// each named here with a lower-case first letter, as QML properties must be). WindowSkin rewrites
// them in place when the appearance, the theme or the desktop's look changes; until then they are
// the Solid light skin, with the accent's hover colour the accent at alpha E6.
QtObject {
    property color skinBackground: "#EEF0F5"
    // The surface as drawn: no blur here, so the surface colour at its own alpha over the
    // backdrop in a translucent skin, else made opaque over the background.
    property color skinSurface: "#FFFFFF"
    property color skinSurface2: "#F3F5F9"
    property color skinBorder: "#E1E4EB"
    property color skinText: "#15171C"
    property color skinMuted: "#5A6070"
    property color skinSelected: "#EDF2FF"
    property color skinAccent: "#2F6BEB"
    property color skinAccentHover: "#E62F6BEB"
    property color skinOnAccent: "#FFFFFF"
    property color skinScrim: "#99000000"
    // A translucent skin (Glass or Frost without high contrast): the backdrop shows, with a soft
    // blob of each colour in `blobs`.
    property bool glassy: false
    property var blobs: []
    property bool highContrast: false
    // Per rail item in rail order: {top, bottom, border, borderWidth, icon, iconSelected, label,
    // labelSelected}; empty until the first skin is applied.
    property var railChips: []
}
