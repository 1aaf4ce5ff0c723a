/*
 * Builds laid-out texts and small pictures on first request and hands out references to the cached
 * results afterwards. Sizes arrive in logical pixels and are turned into device pixels with
 * `scale`. Texts live by use: a paint fetches them through Text and must finish with EndPaint.
 * Thumbnails stay until KeepThumbnails leaves them out, while icons and corners stay as long as
 * the object. Use a returned reference before the next call on the same cache.
 */
#include "Pelmorant.App/controls/EditTimelinePictures.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Pelmorant.App/bindings/PictureJob.h"
#include "Pelmorant.App/controls/GlyphIcon.h"

namespace pelmorant {
namespace {

// DrawBox also takes this as the thickness of the frame it cuts from the corner picture, so a
// wider border would lose its inner part to the plain centre.
constexpr int kRadius = 4;
// The corner picture: a box of 2 radii and one pixel, whose middle row and column are the edges.
constexpr int kCornerSide = 2 * kRadius + 1;

// At least 1, because an image without pixels is null; 9 logical pixels at scale 1.5 give 13.5,
// rounded to 14.
int DevicePixels(double logical, double scale) { return std::max(1, int(std::lround(logical * scale))); }

QString ColourKey(const QColor& colour) { return QString::number(colour.rgba64(), 16); }

// `x` on the device pixel grid.
double Snapped(double x, double scale) { return std::round(x * scale) / scale; }

}  // namespace

EditTimelinePictures::EditTimelinePictures(std::function<void(const std::string&)> log) : log_(std::move(log)) {
  if (!log_) log_ = [](const std::string&) {};
}

const QStaticText& EditTimelinePictures::Text(const QString& text, const QFont& font, double width) {
  // Widths such as 80.2 and 80.9 share one entry cut to 80, which fits both. A width between 0 and
  // 1 becomes 0 and so means no cut.
  const int widthKey = int(std::floor(width));
  const QString key = text + QChar(0x1F) + QString::number(widthKey) + QChar(0x1F) + font.key();
  auto found = texts_.find(key);
  if (found == texts_.end()) {
    const QString shown = widthKey > 0 ? QFontMetricsF(font).elidedText(text, Qt::ElideRight, widthKey) : text;
    QStaticText prepared(shown);
    // With the default format, a text that looks like markup would be shown as rich text.
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out now, so its size is ready; drawing it with another font set on the painter would
    // lay it out again.
    prepared.prepare(QTransform(), font);
    found = texts_.insert(key, TextEntry{std::move(prepared)});
  }
  found->Used = true;
  return found->Text;
}

// Text marks the entries it hands out; this pass erases the unmarked ones and clears the other
// marks for the next paint.
void EditTimelinePictures::EndPaint() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (!it->Used) {
      it = texts_.erase(it);
    } else {
      it->Used = false;
      ++it;
    }
  }
}

const QImage& EditTimelinePictures::Thumbnail(const BindBytes& bytes, double height, double scale) {
  // An entry is added even for null or empty bytes, and a failed decode stays as a null picture,
  // so neither is tried again on the next call.
  auto [entry, added] = thumbnails_.try_emplace(bytes.get());
  ThumbnailEntry& thumbnail = entry->second;
  if (added) {
    thumbnail.Bytes = bytes;
    if (bytes && !bytes->empty()) {
      ++decodes_;
      thumbnail.Decoded = MadePicture(
          PictureSource{bytes}, log_ ? log_ : [](const std::string&) {});
    }
  }
  // One scaled copy is kept, made anew when height or scale changes, and from the decoded picture
  // so that repeated scaling does not blur it.
  if (!thumbnail.Decoded.isNull() && (thumbnail.Height != height || thumbnail.Scale != scale)) {
    thumbnail.Scaled = thumbnail.Decoded.scaledToHeight(DevicePixels(height, scale), Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    thumbnail.Scaled.setDevicePixelRatio(scale);
    thumbnail.Height = height;
    thumbnail.Scale = scale;
  }
  return thumbnail.Scaled;
}

void EditTimelinePictures::KeepThumbnails(const std::unordered_set<const void*>& used) {
  std::erase_if(thumbnails_, [&used](const auto& entry) { return !used.contains(entry.first); });
}

const QImage& EditTimelinePictures::Glyph(char32_t codePoint, const QColor& colour, int size, double scale) {
  const QString key =
      QString::number(uint(codePoint), 16) + ColourKey(colour) + QString::number(size) + QString::number(scale);
  auto found = glyphs_.find(key);
  if (found == glyphs_.end()) {
    const int pixels = DevicePixels(size, scale);
    QImage picture = GlyphIcon::Draw(codePoint, colour, QSize(pixels, pixels));
    picture.setDevicePixelRatio(scale);
    found = glyphs_.insert(key, std::move(picture));
  }
  return *found;
}

const QImage& EditTimelinePictures::Corners(const QColor& fill, const QColor& border, int borderWidth, double scale) {
  const QString key = ColourKey(fill) + ColourKey(border) + QString::number(borderWidth) + QString::number(scale);
  auto found = corners_.find(key);
  if (found == corners_.end()) {
    const int side = DevicePixels(kCornerSide, scale);
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(scale, scale);
      // A pen straddles its path, so the path moves in by half the border: with width 2 it starts
      // at 1 with radius 3, and the stroke covers 0 to 2.
      const double inset = borderWidth / 2.0;
      // In Qt a pen of width 0 still draws a hairline, hence NoPen.
      painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
      painter.setBrush(fill);
      painter.drawRoundedRect(QRectF(inset, inset, kCornerSide - 2 * inset, kCornerSide - 2 * inset), kRadius - inset,
                              kRadius - inset);
    }
    found = corners_.insert(key, std::move(picture));
  }
  return *found;
}

void EditTimelinePictures::DrawBox(QPainter& painter, QRectF box, const QColor& fill, const QColor& border,
                                   int borderWidth, double scale) {
  const double left = Snapped(box.left(), scale);
  const double top = Snapped(box.top(), scale);
  const double right = std::max(left + 1 / scale, Snapped(box.right(), scale));
  const double bottom = std::max(top + 1 / scale, Snapped(box.bottom(), scale));
  box = QRectF(QPointF(left, top), QPointF(right, bottom));
  if (box.width() < kCornerSide || box.height() < kCornerSide) {
    painter.fillRect(box, borderWidth > 0 ? border : fill);
    if (borderWidth > 0) painter.fillRect(box.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth), fill);
    return;
  }
  const QImage& corners = Corners(fill, border, borderWidth, scale);
  const double r = kRadius;
  const double s = scale;
  const double innerWidth = box.width() - 2 * r;
  const double innerHeight = box.height() - 2 * r;
  // Corners lie at 0 to 4 and 5 to 9, around the middle pixel. The picture has no device pixel
  // ratio set, so sources are multiplied by the scale: at scale 2 the right corners span 10 to 18.
  const QRectF cornerAt[] = {{0, 0, r, r}, {r + 1, 0, r, r}, {0, r + 1, r, r}, {r + 1, r + 1, r, r}};
  const QPointF placeAt[] = {
      box.topLeft(), {box.right() - r, box.top()}, {box.left(), box.bottom() - r}, {box.right() - r, box.bottom() - r}};
  for (int i = 0; i < 4; ++i) {
    const QRectF source(cornerAt[i].x() * s, cornerAt[i].y() * s, r * s, r * s);
    painter.drawImage(QRectF(placeAt[i], QSizeF(r, r)), corners, source);
  }
  // The edges stretch the corner picture's middle column and row.
  painter.drawImage(QRectF(box.left() + r, box.top(), innerWidth, r), corners, QRectF(r * s, 0, s, r * s));
  painter.drawImage(QRectF(box.left() + r, box.bottom() - r, innerWidth, r), corners,
                    QRectF(r * s, (r + 1) * s, s, r * s));
  painter.drawImage(QRectF(box.left(), box.top() + r, r, innerHeight), corners, QRectF(0, r * s, r * s, s));
  painter.drawImage(QRectF(box.right() - r, box.top() + r, r, innerHeight), corners,
                    QRectF((r + 1) * s, r * s, r * s, s));
  // The nine pieces meet without overlapping, so a translucent fill is not blended twice.
  painter.fillRect(QRectF(box.left() + r, box.top() + r, innerWidth, innerHeight), fill);
}

}  // namespace pelmorant
