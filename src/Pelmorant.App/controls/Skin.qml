pragma Singleton
import QtQuick

// The skin's colours that the windows draw with (the resources "SkinBackground" .. "SkinScrim",
// each named here with a lower-case first letter, as QML properties must be). The main window
// rewrites them when the appearance or the theme changes; until then they are the Solid light
// skin, with the accent's hover colour the accent itself.
QtObject {
    property color skinBackground: "#EEF0F5"
    property color skinSurface: "#FFFFFF"
    property color skinSurface2: "#F3F5F9"
    property color skinBorder: "#E1E4EB"
    property color skinText: "#15171C"
    property color skinMuted: "#5A6070"
    property color skinSelected: "#EDF2FF"
    property color skinAccent: "#2F6BEB"
    property color skinAccentHover: "#2F6BEB"
    property color skinOnAccent: "#FFFFFF"
    property color skinScrim: "#99000000"
}
