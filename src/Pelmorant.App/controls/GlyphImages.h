#pragma once

#include <QQuickImageProvider>

namespace pelmorant {

// The icons of the windows, drawn for this program as SVG files (one per icon code point, named
// by its four hexadecimal digits) and painted in one colour. An image id is the code point's
// digits, "/", and the colour's hexadecimal digits as AARRGGBB or RRGGBB ("#" would end a URL's
// path): "E76B/FF5A6070". An unknown code point or colour gives an empty picture.
class GlyphImages final : public QQuickImageProvider {
 public:
  GlyphImages();

  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // Where the icon of `codePoint` is among the program's resources.
  static QString FileOf(char32_t codePoint);
};

}  // namespace pelmorant
