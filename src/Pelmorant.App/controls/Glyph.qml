import QtQuick
import Pelmorant.Controls

// One icon of the program by its code point (a one-character text such as "\uE76B"), drawn from
// the program's own SVG file for it in one colour, `size` pixels square; nothing for an empty
// glyph.
GlyphIcon {
    property real size: 16

    width: size
    height: size
    color: Skin.skinText
}
