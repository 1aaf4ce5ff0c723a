#include "Pelmorant.App/controls/GlyphIcon.h"

#include <QImageReader>
#include <QPainter>

namespace pelmorant {

GlyphIcon::GlyphIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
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
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(picture.rect(), colour);
  return picture;
}

void GlyphIcon::paint(QPainter* painter) {
  const QSize pixels = size().toSize();
  if (glyph_.isEmpty() || pixels.isEmpty()) return;
  if (picture_.isNull()) picture_ = Draw(glyph_.toUcs4().value(0), color_, pixels);
  if (!picture_.isNull()) painter->drawImage(QPoint(0, 0), picture_);
}

}  // namespace pelmorant
