import QtQuick
import QtQuick.Controls.Basic

// A check box whose mark is drawn text instead of the style's picture: the style's pictures
// become scene-graph textures that Qt keeps after the last window has gone.
CheckBox {
    id: control
    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 3
        color: control.down ? control.palette.light : control.palette.base
        border.color: control.visualFocus ? control.palette.highlight : control.palette.mid
        border.width: control.visualFocus ? 2 : 1
        Text {
            anchors.centerIn: parent
            text: "\u2713"
            visible: control.checkState === Qt.Checked
            color: control.palette.text
            font.pixelSize: 14
        }
        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 3
            visible: control.checkState === Qt.PartiallyChecked
            color: control.palette.text
        }
    }
}
