import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The Text tab's tools: copying the text of a part of the screen and Rewrite with AI, each with
// its hotkey's key caps, the line that names the text model and, while none is there, the way to
// its download in Settings. The buttons ask the shell through `main.text`.
ColumnLayout {
    id: tools
    required property QtObject vm
    required property QtObject main

    spacing: 12

    RowLayout {
        spacing: 8
        Button {
            objectName: "GrabTextButton"
            text: "Copy text from the screen"
            ToolTip.text: tools.vm?.GrabTextButtonToolTip ?? ""
            ToolTip.visible: hovered && ToolTip.text !== ""
            onClicked: tools.main.text.OnTextGrabClick()
        }
        KeyCaps {
            objectName: "GrabTextKeys"
            keys: tools.vm?.GrabTextShortcut?.Keys ?? []
            ToolTip.text: tools.vm?.CaptureTextHotkeyText ?? ""
            ToolTip.visible: grabHover.hovered && ToolTip.text !== ""
            HoverHandler { id: grabHover }
        }
    }
    RowLayout {
        spacing: 8
        Button {
            objectName: "RewriteButton"
            text: "Rewrite with AI"
            onClicked: tools.main.text.OnOpenRewriteClick()
        }
        KeyCaps {
            objectName: "RewriteKeys"
            keys: tools.vm?.RewriteShortcut?.Keys ?? []
            ToolTip.text: tools.vm?.RewriteHotkeyText ?? ""
            ToolTip.visible: rewriteHover.hovered && ToolTip.text !== ""
            HoverHandler { id: rewriteHover }
        }
    }
    Text {
        objectName: "RewriteModelText"
        Layout.fillWidth: true
        text: tools.vm?.RewriteModelText ?? ""
        color: Skin.skinMuted
        wrapMode: Text.Wrap
    }
    Button {
        objectName: "TextModelLink"
        flat: true
        text: "Get a text model in Settings \u203a System"
        visible: tools.vm?.RewriteNeedsModel ?? false
        contentItem: Text {
            text: parent.text
            color: Skin.skinAccent
            font.underline: true
        }
        onClicked: tools.main.text.OnTextOpenSettingsClick()
    }
    Item { Layout.fillHeight: true }
}
