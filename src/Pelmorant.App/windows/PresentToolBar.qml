import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The Present tab's tool bar: a click wave, the whiteboard and drawing on the screen, each with the
// key caps of its hotkey (their tool tips say what the hotkey does). The buttons ask the shell
// through `main.present`; their captions follow the Screen Ink windows' mode.
Flow {
    id: tools
    required property QtObject vm
    required property QtObject main

    // A tool's button with its hotkey's key caps beside it.
    component Tool: Row {
        id: tool
        required property string name
        required property string caption
        // The bound `ShortcutRow` of the tool's hotkey and the sentence that explains it.
        property QtObject shortcut
        property string hotkeyText
        signal clicked()

        spacing: 8
        Button {
            objectName: tool.name + "Button"
            anchors.verticalCenter: parent.verticalCenter
            text: tool.caption
            onClicked: tool.clicked()
        }
        KeyCaps {
            objectName: tool.name + "Keys"
            anchors.verticalCenter: parent.verticalCenter
            keys: tool.shortcut?.Keys ?? []
            ToolTip.text: tool.hotkeyText
            ToolTip.visible: capsHover.hovered && tool.hotkeyText !== ""
            HoverHandler { id: capsHover }
        }
    }

    spacing: 16

    Tool {
        name: "ClickWave"
        caption: "Click wave"
        shortcut: tools.vm?.ClickWaveShortcut ?? null
        hotkeyText: tools.vm?.ClickWaveHotkeyText ?? ""
        onClicked: tools.main.present.OnClickWaveClick()
    }
    Tool {
        name: "Whiteboard"
        caption: tools.vm?.WhiteboardButtonText ?? "Whiteboard"
        shortcut: tools.vm?.WhiteboardShortcut ?? null
        hotkeyText: tools.vm?.WhiteboardHotkeyText ?? ""
        onClicked: tools.main.present.OnWhiteboardClick()
    }
    Tool {
        name: "Draw"
        caption: tools.vm?.DrawButtonText ?? "Draw"
        shortcut: tools.vm?.DrawShortcut ?? null
        hotkeyText: tools.vm?.DrawHotkeyText ?? ""
        onClicked: tools.main.present.OnDrawClick()
    }
}
