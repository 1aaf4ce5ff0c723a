import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// One saved-text slot, shown while the view model shows it: its title, the next marker and its
// hotkey above a wrapping box that writes every edit to the slot. The box takes the slot's text
// back only when it differs from its own (a cut at the limit, a change from elsewhere), with the
// caret kept where it was as far as the text reaches, so typing never moves the caret and an
// input method's unfinished text, which is not part of the box's text, stays as it is.
ColumnLayout {
    id: row
    // The bound `SavedTextRow`.
    required property QtObject item
    readonly property alias box: box

    visible: item.IsShown ?? false
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: row.item.Title ?? ""
            color: Skin.skinText
            font.bold: true
        }
        Text {
            objectName: "SavedTextNext" + (row.item.Number ?? "")
            text: "next"
            color: Skin.skinAccent
            visible: row.item.IsNext ?? false
        }
        Item { Layout.fillWidth: true }
        Text {
            text: row.item.Keys ?? ""
            color: Skin.skinMuted
        }
    }
    TextArea {
        id: box
        property bool applying: false

        function apply() {
            const held = row.item.Text ?? ""
            if (held === text)
                return
            applying = true
            const caret = cursorPosition
            text = held
            cursorPosition = Math.min(caret, length)
            applying = false
        }

        objectName: "SavedTextBox" + (row.item.Number ?? "")
        Layout.fillWidth: true
        wrapMode: TextArea.Wrap
        background: Rectangle {
            radius: 4
            color: Skin.skinSurface2
            border.color: box.activeFocus ? Skin.skinAccent : Skin.skinBorder
        }
        placeholderText: "Type a text to paste with its hotkey"
        Accessible.name: Conv.SavedTextName(row.item.Title, row.item.Keys, row.item.IsNext ?? false)
        Component.onCompleted: apply()
        onTextChanged: {
            if (applying)
                return
            row.item.Text = text
            apply()
        }
        Connections {
            target: row.item ? row.item.notifier("Text") : null
            function onNotified() {
                box.apply()
            }
        }
    }
}
