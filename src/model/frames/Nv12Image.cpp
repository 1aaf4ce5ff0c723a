#include "model/frames/Nv12Image.h"

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

Nv12Image::Nv12Image() : Nv12Image(kNv12Width, kNv12Height) {}

Nv12Image::Nv12Image(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
  if (width < 2 || width % 2 != 0) throw ArgumentOutOfRangeError("width");
  if (height < 2 || height % 2 != 0) throw ArgumentOutOfRangeError("height");
  bytes_.resize(LumaBytes() + LumaBytes() / 2);
}

Nv12View Nv12Image::View(std::int64_t utcTicks) const {
  const std::span<const std::uint8_t> bytes(bytes_);
  return Nv12View::Unchecked(bytes.first(LumaBytes()), width_, bytes.subspan(LumaBytes()), width_, width_, height_,
                             utcTicks);
}

}  // namespace pelmorant
