import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The toast: a notice with, for a file, a button that shows it in the file manager. The
// pointer over it holds it (focus inside it does too, followed by the window's code).
Rectangle {
    required property QtObject main
    objectName: "Toast"
    visible: false
    width: Math.min(row.implicitWidth + 24, 640)
    height: row.implicitHeight + 16
    radius: 8
    color: Skin.skinText

    HoverHandler {
        onHoveredChanged: hovered ? main.OnToastPointerEntered() : main.OnToastPointerExited()
    }
    RowLayout {
        id: row
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 12

        Text {
            objectName: "ToastText"
            Layout.fillWidth: true
            color: Skin.skinBackground
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            property string accessibleName: ""
            objectName: "ToastActionButton"
            visible: false
            Accessible.name: accessibleName
            onClicked: main.OnToastActionClick()
        }
    }
}
