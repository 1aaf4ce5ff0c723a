/*
 * Turns the text of a hex box into a colour and back; PhotoColor does the reading and the writing.
 */
#include "Pelmorant.App/controls/ColorText.h"

#include "model/photo/PhotoColor.h"

namespace pelmorant {

QVariant ColorText::TryParseHex(const QString& text) const {
  PhotoColor colour;
  const std::string utf8 = text.toStdString();
  if (!PhotoColor::TryParseHex(utf8, colour)) return {};
  return QColor(colour.R, colour.G, colour.B);
}

QString ColorText::Hex(const QColor& colour) const {
  // Converted first, so a colour held as HSV also gives its red, green and blue; alpha is dropped.
  const QColor rgb = colour.toRgb();
  return QString::fromStdString(PhotoColor{static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                                           static_cast<std::uint8_t>(rgb.blue())}
                                    .Hex());
}

}  // namespace pelmorant
