import QtQuick
import QtQuick.Layouts
import Pelmorant.Controls

// The Text tab's side panel: which keys rewrite the selected text and copy text from the screen.
Item {
    id: root
    required property QtObject vm

    ColumnLayout {
        x: 12
        y: 12
        width: root.width - 24
        spacing: 6

        Text {
            text: "Hotkeys"
            color: Skin.skinText
            font.bold: true
        }
        Repeater {
            objectName: "TextShortcutList"
            model: root.vm?.TextShortcuts ?? null
            delegate: ShortcutLine { Layout.fillWidth: true }
        }
    }
}
