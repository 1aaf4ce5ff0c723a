/*
 * Answers an image request by splitting its id into a code point and a colour, reading the
 * matching SVG resource at the wanted size and tinting it. No state is kept between requests. A
 * bad id, a missing file or an invalid colour gives a transparent picture instead of a null image.
 */
#include "Pelmorant.App/controls/GlyphImages.h"

#include <QColor>
#include <QImageReader>
#include <QPainter>

namespace pelmorant {
namespace {

// Icons are drawn on a square of this many pixels when the caller asks for no size.
constexpr int kGlyphDefaultPixels = 16;

}  // namespace

GlyphImages::GlyphImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString GlyphImages::FileOf(char32_t codePoint) {
  const QString digits =
      QString::number(static_cast<uint>(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0'));
  return QStringLiteral(":/qt/qml/Pelmorant/Controls/glyphs/") + digits + QStringLiteral(".svg");
}

QImage GlyphImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // Without a slash this is -1, and both halves below become the whole id; the later test for
  // slash > 0 rejects that case.
  const qsizetype slash = id.indexOf(QLatin1Char('/'));
  bool parsed = false;
  const uint codePoint = id.left(slash).toUInt(&parsed, 16);
  const QColor colour = QColor::fromString(QLatin1Char('#') + id.mid(slash + 1));
  // Each side falls back on its own: a request for 32 by 0 is drawn as 32 by 16.
  const QSize pixels(requestedSize.width() > 0 ? requestedSize.width() : kGlyphDefaultPixels,
                     requestedSize.height() > 0 ? requestedSize.height() : kGlyphDefaultPixels);
  if (size) *size = pixels;
  QImageReader reader(FileOf(parsed && slash > 0 ? codePoint : 0));
  reader.setScaledSize(pixels);
  QImage mask = reader.read();
  if (mask.isNull() || !colour.isValid()) {
    QImage empty(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before it is shown.
    empty.fill(Qt::transparent);
    return empty;
  }
  // The drawing's coverage, painted in the colour.
  mask = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&mask);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(mask.rect(), colour);
  return mask;
}

}  // namespace pelmorant
