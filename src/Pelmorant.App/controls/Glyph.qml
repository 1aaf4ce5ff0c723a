import QtQuick

// One icon of the program by its code point (a one-character text such as "\uE76B"), drawn from
// the program's own SVG file for it in one colour; nothing for an empty glyph.
Image {
    id: glyphImage

    property string glyph
    property color color: Skin.skinText
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(size, size)
    source: glyph.length > 0
            ? "image://glyph/" + glyph.codePointAt(0).toString(16).toUpperCase() + "/" + String(color).substring(1)
            : ""
}
