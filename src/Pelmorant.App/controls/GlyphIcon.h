#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

class QPainter;

namespace pelmorant {

// One icon of the windows by its code point (`glyph`, a one-character text such as "\uE76B"),
// drawn from the program's own SVG file for it in one colour over the item's size; nothing for
// an empty glyph, an unknown code point or an invalid colour. The item paints its own picture:
// pictures Qt Quick turns into scene-graph textures are not all freed when the last window goes.
class GlyphIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString glyph READ Glyph WRITE SetGlyph NOTIFY glyphChanged)
  Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY colorChanged)

 public:
  explicit GlyphIcon(QQuickItem* parent = nullptr);

  const QString& Glyph() const { return glyph_; }
  void SetGlyph(const QString& glyph);
  const QColor& Color() const { return color_; }
  void SetColor(const QColor& color);

  void paint(QPainter* painter) override;

  // Where the icon of `codePoint` is among the program's resources.
  static QString FileOf(char32_t codePoint);
  // The icon of `codePoint` in `colour` on a transparent picture of `pixels`; null when there is
  // no such icon or the colour is invalid.
  static QImage Draw(char32_t codePoint, const QColor& colour, QSize pixels);
  // The same picture, drawn once for the run and kept.
  static QImage Drawn(char32_t codePoint, const QColor& colour, QSize pixels);

 signals:
  void glyphChanged();
  void colorChanged();

 private:
  // Drops the picture, to be drawn again at the next paint.
  void Redraw();

  QString glyph_;
  QColor color_;
  QImage picture_;  // drawn for the current glyph, colour and size, or null
};

}  // namespace pelmorant
