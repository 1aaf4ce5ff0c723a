import QtQuick
import QtQuick.Controls.Basic

// A small round info button whose help text shows in its tooltip and, on a click, in a flyout.
// Collapsed while the text is empty.
Button {
    id: infoTip

    // The help text (the button's own text, as the control has no other).
    readonly property string toolTipText: text

    visible: text.length > 0
    flat: true
    implicitWidth: 24
    implicitHeight: 24
    padding: 0
    Accessible.description: text
    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    contentItem: Glyph {
        glyph: "\uE946"
        size: 14
        color: Skin.skinMuted
    }
    background: Rectangle {
        radius: width / 2
        color: infoTip.hovered ? Skin.skinSurface2 : "transparent"
    }
    onClicked: flyout.open()

    Popup {
        id: flyout
        y: infoTip.height
        padding: 12
        background: Rectangle {
            radius: 8
            color: Skin.skinSurface
            border.color: Skin.skinBorder
        }
        contentItem: Text {
            width: Math.min(implicitWidth, 320)
            text: infoTip.text
            wrapMode: Text.Wrap
            color: Skin.skinText
        }
    }
}
