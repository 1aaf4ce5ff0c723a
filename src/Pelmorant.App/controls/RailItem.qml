import QtQuick
import QtQuick.Controls.Basic

// One item of the navigation rail: an icon chip over a label, drawn in the skin's look for its
// place in the rail. Its accessible name is its tab; a click or the accessibility press action
// asks for it to be chosen (`invoked`). With icons only the label goes and the tab shows as the
// tooltip.
ItemDelegate {
    id: railItem

    property string tab
    property string glyph
    property int railIndex
    property bool selected
    property bool iconsOnly
    // The margins the rail leaves above and below the item.
    property real marginTop: 2
    property real marginBottom: 2
    readonly property var look: Skin.railChips.length > railIndex ? Skin.railChips[railIndex] : null

    signal invoked

    objectName: "Rail" + tab
    width: iconsOnly ? 44 : 76
    height: iconsOnly ? 44 : 64
    padding: 0
    Accessible.name: tab
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: invoked()
    ToolTip.visible: iconsOnly && hovered
    ToolTip.text: iconsOnly ? tab : ""
    background: Rectangle {
        radius: 10
        color: railItem.selected ? Skin.skinSelected : railItem.hovered ? Skin.skinSurface2 : "transparent"
    }
    contentItem: Item {
        Rectangle {
            id: chip
            objectName: "Chip"
            anchors.horizontalCenter: parent.horizontalCenter
            y: railItem.iconsOnly ? (railItem.height - height) / 2 : 6
            width: 32
            height: 32
            radius: 9
            border.color: railItem.look ? railItem.look.border : "transparent"
            border.width: railItem.look ? railItem.look.borderWidth : 0
            gradient: Gradient {
                GradientStop { position: 0; color: railItem.look ? railItem.look.top : "transparent" }
                GradientStop { position: 1; color: railItem.look ? railItem.look.bottom : "transparent" }
            }

            Glyph {
                anchors.centerIn: parent
                size: 18
                glyph: railItem.glyph
                color: !railItem.look ? Skin.skinText : railItem.selected ? railItem.look.iconSelected : railItem.look.icon
            }
        }
        Text {
            objectName: "Label"
            visible: !railItem.iconsOnly
            anchors.top: chip.bottom
            anchors.topMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            text: railItem.tab
            font.pixelSize: 11
            color: !railItem.look ? Skin.skinText : railItem.selected ? railItem.look.labelSelected : railItem.look.label
        }
    }
    onClicked: invoked()
}
