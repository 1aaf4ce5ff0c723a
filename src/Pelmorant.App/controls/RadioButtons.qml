import QtQuick
import QtQuick.Controls.Basic

// A header over a column of radio buttons, one per entry of `items`. `selectedIndex` is the
// checked one (-1 for none); `activated` tells a choice the user made, not one set from outside.
Column {
    id: group

    property string header
    property var items: []
    property int selectedIndex: -1

    signal activated(int index)

    spacing: 2

    Text {
        text: group.header
        visible: group.header.length > 0
        color: Skin.skinText
    }
    Repeater {
        model: group.items
        RadioButton {
            required property int index
            required property string modelData
            objectName: group.objectName.length > 0 ? group.objectName + index : ""
            text: modelData
            checked: index === group.selectedIndex
            autoExclusive: false
            onClicked: {
                checked = Qt.binding(() => index === group.selectedIndex)
                if (group.selectedIndex === index)
                    return
                group.selectedIndex = index
                group.activated(index)
            }
        }
    }
}
