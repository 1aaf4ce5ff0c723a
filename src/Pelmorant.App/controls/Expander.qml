import QtQuick
import QtQuick.Controls.Basic

// A header button that shows or hides the content below it, with the icon `glyph` before its text
// when one is given. `expanded` is true while the content shows; the header flips it, and
// `toggledByUser` tells each such flip.
Column {
    id: expander

    property string header
    property string glyph
    property bool expanded: false
    default property alias content: body.data

    signal toggledByUser(bool expanded)

    spacing: 4

    Button {
        id: headerButton
        objectName: expander.objectName.length > 0 ? expander.objectName + "Header" : ""
        width: expander.width
        flat: true
        text: (expander.expanded ? "\u25BE  " : "\u25B8  ") + expander.header
        Accessible.role: Accessible.ButtonDropDown
        Accessible.name: expander.header
        contentItem: Row {
            spacing: 6
            Text {
                text: expander.expanded ? "\u25BE" : "\u25B8"
                color: Skin.skinText
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
            Glyph {
                visible: expander.glyph !== ""
                glyph: expander.glyph
                size: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: expander.header
                color: Skin.skinText
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: {
            expander.expanded = !expander.expanded
            expander.toggledByUser(expander.expanded)
        }
    }
    Column {
        id: body
        width: expander.width
        visible: expander.expanded
        spacing: 4
    }
}
