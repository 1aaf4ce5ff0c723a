import QtQuick
import QtQuick.Layouts
import Pelmorant.Controls

// The navigation rail: one item per tab, always one selected. A click selects an item; Ctrl+click
// on the selected one deselects it, which the window's code undoes.
Rectangle {
    required property var tabs
    required property QtObject main
    objectName: "RailFrame"
    implicitWidth: 88
    radius: 8
    color: Skin.skinSurface
    border.color: Skin.skinBorder

    Column {
        id: rail
        objectName: "Rail"
        property int selectedIndex: -1
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 4

        function choose(index, toggle) {
            const previous = selectedIndex
            const next = toggle && index === previous ? -1 : index
            if (next === previous)
                return
            selectedIndex = next
            main.OnPanelChanged(previous)
        }

        Repeater {
            model: tabs
            delegate: Rectangle {
                id: railItem
                required property string modelData
                required property int index
                readonly property bool selected: index === rail.selectedIndex
                objectName: "Rail" + modelData
                x: 4
                width: rail.width - 8
                height: 52
                radius: 6
                color: selected ? Skin.skinSelected : "transparent"
                border.color: activeFocus ? Skin.skinAccent : "transparent"
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.selected: selected
                Accessible.onPressAction: rail.choose(index, false)
                Keys.onSpacePressed: rail.choose(index, false)
                Keys.onReturnPressed: rail.choose(index, false)

                Text {
                    anchors.centerIn: parent
                    text: railItem.modelData
                    color: railItem.selected ? Skin.skinAccent : Skin.skinMuted
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: mouse => rail.choose(railItem.index, (mouse.modifiers & Qt.ControlModifier) !== 0)
                }
            }
        }
    }
}
