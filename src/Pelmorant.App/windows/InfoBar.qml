import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// A notice bar: shown while `open`, with a title, a message, extra controls and a close
// button. `closed` says whether its close button closed it (true) or `open` turning false did.
Rectangle {
    id: bar
    property bool open: false
    property string title: ""
    property string message: ""
    property bool closable: true
    property bool shown: false
    default property alias controls: extra.data
    signal closed(bool byCloseButton)

    visible: shown
    implicitHeight: row.implicitHeight + 12
    radius: 6
    color: Skin.skinSurface2
    border.color: Skin.skinBorder
    Component.onCompleted: shown = open
    onOpenChanged: {
        if (open) {
            shown = true
        } else if (shown) {
            shown = false
            closed(false)
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 6
        spacing: 8

        Text {
            text: bar.title
            visible: text.length > 0
            color: Skin.skinText
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            text: bar.message
            color: Skin.skinText
            wrapMode: Text.Wrap
        }
        Row {
            id: extra
            spacing: 6
        }
        Button {
            objectName: bar.objectName + "CloseButton"
            visible: bar.closable
            text: "\u2715"
            Accessible.name: "Close"
            onClicked: {
                bar.shown = false
                bar.closed(true)
            }
        }
    }
}
