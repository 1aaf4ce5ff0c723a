import QtQuick

// A small colour picker: a saturation and value square in the current hue beside a hue strip.
// `color` is always opaque; dragging in either part changes it; setting it moves the marks.
Row {
    id: picker

    property color color: "white"
    // Hue, saturation and value of the marks, 0..1; the hue stays when a grey is set.
    property real hue: 0
    property real saturation: 0
    property real value: 1
    // Set while the picker writes `color` itself, so that the marks keep their own place.
    property bool writing: false

    function pick() {
        writing = true
        color = Qt.hsva(hue, saturation, value, 1)
        writing = false
    }

    onColorChanged: {
        if (writing)
            return
        if (color.hsvHue >= 0)
            hue = color.hsvHue
        saturation = color.hsvSaturation
        value = color.hsvValue
    }

    spacing: 8

    Rectangle {
        id: square
        width: 160
        height: 120
        color: Qt.hsva(picker.hue, 1, 1, 1)

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#FFFFFFFF" }
                GradientStop { position: 1; color: "#00FFFFFF" }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#00000000" }
                GradientStop { position: 1; color: "#FF000000" }
            }
        }
        Rectangle {
            x: picker.saturation * square.width - 5
            y: (1 - picker.value) * square.height - 5
            width: 10
            height: 10
            radius: 5
            color: "transparent"
            border.color: picker.value > 0.5 ? "black" : "white"
            border.width: 2
        }
        MouseArea {
            anchors.fill: parent
            function take(mouse) {
                picker.saturation = Math.min(Math.max(mouse.x / width, 0), 1)
                picker.value = 1 - Math.min(Math.max(mouse.y / height, 0), 1)
                picker.pick()
            }
            onPressed: mouse => take(mouse)
            onPositionChanged: mouse => take(mouse)
        }
    }

    Rectangle {
        id: hueStrip
        width: 16
        height: square.height
        gradient: Gradient {
            GradientStop { position: 0 / 6; color: "#FF0000" }
            GradientStop { position: 1 / 6; color: "#FFFF00" }
            GradientStop { position: 2 / 6; color: "#00FF00" }
            GradientStop { position: 3 / 6; color: "#00FFFF" }
            GradientStop { position: 4 / 6; color: "#0000FF" }
            GradientStop { position: 5 / 6; color: "#FF00FF" }
            GradientStop { position: 6 / 6; color: "#FF0000" }
        }

        Rectangle {
            y: picker.hue * hueStrip.height - 2
            width: hueStrip.width
            height: 4
            color: "transparent"
            border.color: "black"
        }
        MouseArea {
            anchors.fill: parent
            function take(mouse) {
                picker.hue = Math.min(Math.max(mouse.y / height, 0), 0.999)
                picker.pick()
            }
            onPressed: mouse => take(mouse)
            onPositionChanged: mouse => take(mouse)
        }
    }
}
