import QtQuick
import QtQuick.Controls.Basic

// A button with an arrow beside it: the button raises `clicked`, the arrow flips `open` (what the
// arrow shows, such as a section of options) and raises `arrowClicked`.
Row {
    id: split

    property string text
    property bool open: false

    signal clicked()
    signal arrowClicked()

    Button {
        id: main
        objectName: split.objectName.length > 0 ? split.objectName + "Main" : ""
        text: split.text
        onClicked: split.clicked()
    }
    Button {
        objectName: split.objectName.length > 0 ? split.objectName + "Arrow" : ""
        text: split.open ? "\u25B4" : "\u25BE"
        width: 28
        height: main.height
        Accessible.name: split.text + " options"
        onClicked: {
            split.open = !split.open
            split.arrowClicked()
        }
    }
}
