/*
 * Paints a one-colour icon from an SVG resource and keeps the result at two levels. Each item
 * holds the picture it last painted, and behind it a table shared by the whole process holds the
 * pictures made for a given icon, colour and size. A change of glyph, colour or size drops only
 * the item's own picture; the next paint asks the table, which reads the file only for a
 * combination it has not met.
 */
#include "Pelmorant.App/controls/GlyphIcon.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <mutex>

namespace pelmorant {

GlyphIcon::GlyphIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // A picture is drawn for one exact pixel size, so a resize must drop it rather than stretch it.
  connect(this, &QQuickItem::widthChanged, this, &GlyphIcon::Redraw);
  connect(this, &QQuickItem::heightChanged, this, &GlyphIcon::Redraw);
}

void GlyphIcon::Redraw() {
  picture_ = QImage();
  update();
}

void GlyphIcon::SetGlyph(const QString& glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  emit glyphChanged();
  Redraw();
}

void GlyphIcon::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit colorChanged();
  Redraw();
}

QString GlyphIcon::FileOf(char32_t codePoint) {
  const QString digits =
      QString::number(static_cast<uint>(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0'));
  return QStringLiteral(":/qt/qml/Pelmorant/Controls/glyphs/") + digits + QStringLiteral(".svg");
}

QImage GlyphIcon::Draw(char32_t codePoint, const QColor& colour, QSize pixels) {
  if (!colour.isValid() || pixels.isEmpty()) return QImage();
  QImageReader reader(FileOf(codePoint));
  reader.setScaledSize(pixels);
  QImage picture = reader.read();
  if (picture.isNull()) return picture;
  // The drawing's coverage, painted in the colour.
  picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  // SourceIn keeps the alpha already in the picture and replaces its colours. It needs the alpha
  // channel that the conversion above guarantees; without one the fill would give a solid
  // rectangle.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(picture.rect(), colour);
  return picture;
}

QImage GlyphIcon::Drawn(char32_t codePoint, const QColor& colour, QSize pixels) {
  // Few icons, colours and sizes are in use: each is read from its file once for the run, and
  // every window shows it from here.
  if (!colour.isValid()) return QImage();
  static std::mutex guard;
  static QHash<QString, QImage> drawn;
  // U+E76B in opaque 5A6070 at 16 by 16 has the key "e76b ff5a6070 16x16".
  const QString key = QString::number(static_cast<uint>(codePoint), 16) + QLatin1Char(' ') +
                      QString::number(colour.rgba(), 16) + QLatin1Char(' ') + QString::number(pixels.width()) +
                      QLatin1Char('x') + QString::number(pixels.height());
  // Held while drawing too, so two threads that want the same icon do not both read it. A null
  // result is stored as well, so a missing file is not tried again.
  const std::lock_guard lock(guard);
  const auto found = drawn.constFind(key);
  if (found != drawn.constEnd()) return *found;
  return drawn.insert(key, Draw(codePoint, colour, pixels)).value();
}

void GlyphIcon::paint(QPainter* painter) {
  const QSize pixels = size().toSize();
  if (glyph_.isEmpty() || pixels.isEmpty()) return;
  // Only the first code point counts; toUcs4 joins a surrogate pair into one before it is taken.
  if (picture_.isNull()) picture_ = Drawn(glyph_.toUcs4().value(0), color_, pixels);
  if (!picture_.isNull()) painter->drawImage(QPoint(0, 0), picture_);
}

}  // namespace pelmorant
