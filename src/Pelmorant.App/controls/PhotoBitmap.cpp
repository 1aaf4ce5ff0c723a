/*
 * Prepares pixel bytes for display: one function scales colours by alpha, the other wraps the
 * result in a QImage without copying, sharing ownership of the bytes through a heap-held pointer
 * that the image's cleanup deletes.
 */
#include "Pelmorant.App/controls/PhotoBitmap.h"

namespace pelmorant {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Frees the bytes' holder once the last copy of the image goes.
void ReleaseBytes(void* holder) { delete static_cast<std::shared_ptr<const Bytes>*>(holder); }

}  // namespace

std::vector<std::uint8_t> PhotoBitmap::Premultiplied(std::span<const std::uint8_t> bgra) {
  Bytes out(bgra.begin(), bgra.end());
  // Trailing bytes that do not fill a pixel stay as they are. A channel of 200 at alpha 128
  // becomes 25600 / 255 = 100, rounded down.
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const unsigned alpha = out[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) out[i + c] = static_cast<std::uint8_t>(out[i + c] * alpha / 255);
  }
  return out;
}

QImage PhotoBitmap::Image(std::shared_ptr<const Bytes> premultiplied, int width, int height) {
  // QImage trusts the given dimensions, so a shorter buffer would be read past its end.
  // Multiplying as size_t keeps large dimensions from overflowing int.
  if (!premultiplied || width <= 0 || height <= 0 ||
      premultiplied->size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return {};
  }
  // Taken before the move below, because the order in which arguments are evaluated is not fixed.
  const uchar* data = premultiplied->data();
  return QImage(data, width, height, width * 4, QImage::Format_ARGB32_Premultiplied, ReleaseBytes,
                new std::shared_ptr<const Bytes>(std::move(premultiplied)));
}

}  // namespace pelmorant
