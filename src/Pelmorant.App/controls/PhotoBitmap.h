#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pelmorant {

// A rendered photo picture as the canvas shows it: premultiplied BGRA bytes under a QImage that
// reads them where they lie (Format_ARGB32_Premultiplied is BGRA in memory on this little-endian
// platform) and keeps them alive as long as any copy of the image, a texture's included.
class PhotoBitmap {
 public:
  // A copy of the straight BGRA bytes in which every colour channel c of a pixel of alpha a other
  // than 255 becomes floor(c x a / 255); alpha is kept.
  static std::vector<std::uint8_t> Premultiplied(std::span<const std::uint8_t> bgra);

  // The image over w x h premultiplied pixels (rows without gaps); a null image for a wrong size.
  static QImage Image(std::shared_ptr<const std::vector<std::uint8_t>> premultiplied, int width, int height);
};

}  // namespace pelmorant
