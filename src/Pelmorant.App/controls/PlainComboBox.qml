import QtQuick
import QtQuick.Controls.Basic

// A combo box whose arrow is drawn text instead of the style's picture: the style's pictures
// become scene-graph textures that Qt keeps after the last window has gone.
ComboBox {
    id: control
    indicator: Text {
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        text: "\u25BE"
        color: control.palette.buttonText
        font.pixelSize: 14
    }
}
