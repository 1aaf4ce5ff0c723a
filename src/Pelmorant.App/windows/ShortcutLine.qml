import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// One hotkey beside a tool, for every shortcut list: the action's title (named for the view-model
// text that says the same in words), its key caps and, without a hotkey, the off marker. Hovering
// shows the caption.
RowLayout {
    id: line
    // The bound `ShortcutRow`.
    required property QtObject item

    spacing: 8
    ToolTip.text: item.Caption ?? ""
    ToolTip.visible: hover.hovered && ToolTip.text !== ""

    HoverHandler { id: hover }
    Text {
        objectName: line.item.PropertyName ?? ""
        Layout.fillWidth: true
        text: line.item.Title ?? ""
        color: Skin.skinText
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: line.item.Caption ?? ""
    }
    KeyCaps {
        objectName: (line.item.PropertyName ?? "") + "Keys"
        keys: line.item.Keys ?? []
    }
    Text {
        objectName: (line.item.PropertyName ?? "") + "Off"
        text: "Off"
        color: Skin.skinMuted
        visible: line.item.IsOff ?? false
    }
}
