import QtQuick
import QtQuick.Shapes

// The soft coloured blobs behind a translucent skin: three ellipses, each filled from its blob
// colour at the centre through half its alpha at 0.45 to nothing at the rim. Shown only while the
// skin is glassy.
Item {
    id: backdrop

    // A blob colour with its alpha shifted right by `shift` bits (2 and more: none).
    function faded(colour, shift) {
        const alpha = shift > 1 ? 0 : (Math.round(colour.a * 255) >> shift) / 255
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }

    visible: Skin.glassy

    Repeater {
        // Where each blob sits, as fractions of the backdrop: centre x, centre y, radius x, radius y.
        model: [[0.18, 0.12, 0.42, 0.38], [0.86, 0.30, 0.38, 0.42], [0.45, 0.95, 0.46, 0.34]]

        Shape {
            id: blob
            readonly property color colour: Skin.blobs.length > index ? Skin.blobs[index] : "transparent"
            readonly property real radiusX: modelData[2] * backdrop.width
            readonly property real radiusY: modelData[3] * backdrop.height

            objectName: "Blob" + (index + 1)
            x: modelData[0] * backdrop.width - radiusX
            y: modelData[1] * backdrop.height - radiusY
            width: 2 * radiusX
            height: 2 * radiusY

            ShapePath {
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: blob.radiusX
                    centerY: blob.radiusY
                    centerRadius: Math.min(blob.radiusX, blob.radiusY)
                    focalX: centerX
                    focalY: centerY
                    GradientStop { position: 0; color: blob.colour }
                    GradientStop { position: 0.45; color: backdrop.faded(blob.colour, 1) }
                    GradientStop { position: 1; color: backdrop.faded(blob.colour, 2) }
                }
                startX: 0
                startY: blob.radiusY
                PathArc { x: 2 * blob.radiusX; y: blob.radiusY; radiusX: blob.radiusX; radiusY: blob.radiusY }
                PathArc { x: 0; y: blob.radiusY; radiusX: blob.radiusX; radiusY: blob.radiusY }
            }
        }
    }
}
