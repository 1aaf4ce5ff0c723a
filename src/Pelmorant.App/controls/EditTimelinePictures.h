#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/core/BindValue.h"

class QPainter;

namespace pelmorant {

// What the timeline's painter keeps between paints, so that a redraw only blits: texts laid out
// once per text, font and width; thumbnails decoded once and scaled once to device pixels; the
// icons; and the rounded corners of each kind of box.
class EditTimelinePictures {
 public:
  // `log` hears of thumbnails that do not decode.
  explicit EditTimelinePictures(std::function<void(const std::string&)> log = {});

  // `text` in `font`, cut with an ellipsis to `width` when it is wider (no cut for width 0).
  // Texts not asked for during a paint are dropped at its end (EndPaint).
  const QStaticText& Text(const QString& text, const QFont& font, double width = 0);
  void EndPaint();

  // The thumbnail's picture `height` pixels high at `scale` device pixels a pixel (its device
  // pixel ratio set), null when its bytes do not decode; the cache holds the bytes, so the same
  // address cannot come back with other bytes.
  const QImage& Thumbnail(const BindBytes& bytes, double height, double scale);
  // Drops the thumbnails not in `used`.
  void KeepThumbnails(const std::unordered_set<const void*>& used);
  std::size_t ThumbnailCount() const { return thumbnails_.size(); }
  int Decodes() const { return decodes_; }

  // The icon of `codePoint` `size` pixels square in `colour`.
  const QImage& Glyph(char32_t codePoint, const QColor& colour, int size, double scale);

  // A box with corners of radius 4, filled and bordered (width 0: no border), from cached corners
  // and plain fills, at whole device pixels.
  void DrawBox(QPainter& painter, QRectF box, const QColor& fill, const QColor& border, int borderWidth, double scale);

 private:
  struct TextEntry {
    QStaticText Text;
    bool Used = false;
  };
  struct ThumbnailEntry {
    BindBytes Bytes;
    QImage Decoded;
    QImage Scaled;
    double Height = 0;
    double Scale = 0;
  };
  const QImage& Corners(const QColor& fill, const QColor& border, int borderWidth, double scale);

  std::function<void(const std::string&)> log_;
  QHash<QString, TextEntry> texts_;
  std::unordered_map<const void*, ThumbnailEntry> thumbnails_;
  QHash<QString, QImage> glyphs_;
  QHash<QString, QImage> corners_;
  int decodes_ = 0;
};

}  // namespace pelmorant
