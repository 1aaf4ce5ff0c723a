#include "model/frames/Nv12View.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {
namespace {

// Whether `length` bytes hold `rows` rows of `width` bytes `stride` apart.
bool PlaneFits(std::size_t length, std::int32_t stride, std::int32_t rows, std::int32_t width) {
  if (stride < width) return false;
  const auto needed = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(rows - 1) +
                      static_cast<std::uint64_t>(width);
  return length >= needed;
}

}  // namespace

Nv12View::Nv12View(UncheckedTag, std::span<const std::uint8_t> luma, std::int32_t lumaStride,
                   std::span<const std::uint8_t> chroma, std::int32_t chromaStride, std::int32_t width,
                   std::int32_t height, std::int64_t utcTicks)
    : luma_(luma),
      lumaStride_(lumaStride),
      chroma_(chroma),
      chromaStride_(chromaStride),
      width_(width),
      height_(height),
      utcTicks_(utcTicks) {}

Nv12View::Nv12View(std::span<const std::uint8_t> luma, std::int32_t lumaStride, std::span<const std::uint8_t> chroma,
                   std::int32_t chromaStride, std::int32_t width, std::int32_t height, std::int64_t utcTicks)
    : Nv12View(UncheckedTag{}, luma, lumaStride, chroma, chromaStride, width, height, utcTicks) {
  if (width < 2) throw ArgumentOutOfRangeError("width");
  if (height < 2) throw ArgumentOutOfRangeError("height");
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width % 2 != 0 || height % 2 != 0) throw ArgumentError("NV12 needs an even size, got " + size + ".");
  if (!PlaneFits(luma.size(), lumaStride, height, width)) {
    throw ArgumentError("A " + size + " luma plane needs stride >= " + std::to_string(width) + " and enough bytes.",
                        "luma");
  }
  if (!PlaneFits(chroma.size(), chromaStride, height / 2, width)) {
    throw ArgumentError("A " + size + " chroma plane needs stride >= " + std::to_string(width) + " and enough bytes.",
                        "chroma");
  }
}

Nv12View Nv12View::Unchecked(std::span<const std::uint8_t> luma, std::int32_t lumaStride,
                             std::span<const std::uint8_t> chroma, std::int32_t chromaStride, std::int32_t width,
                             std::int32_t height, std::int64_t utcTicks) {
  return Nv12View(UncheckedTag{}, luma, lumaStride, chroma, chromaStride, width, height, utcTicks);
}

Nv12View Nv12View::FromFrame(std::span<const std::uint8_t> frame, std::int64_t utcTicks) {
  const auto luma = frame.subspan(0, std::min(frame.size(), kNv12LumaBytes));
  const auto chroma = frame.subspan(luma.size());
  return Nv12View(luma, kNv12Pitch, chroma, kNv12Pitch, kNv12Width, kNv12Height, utcTicks);
}

bool Nv12View::Packed() const {
  const std::size_t lumaBytes = std::size_t(width_) * std::size_t(height_);
  return lumaStride_ == width_ && chromaStride_ == width_ && luma_.size() >= lumaBytes &&
         chroma_.size() >= lumaBytes / 2 && luma_.data() + lumaBytes == chroma_.data();
}

std::span<const std::uint8_t> Nv12View::Bytes() const {
  if (!Packed()) throw std::logic_error("Only a packed NV12 frame is one span.");
  const std::size_t lumaBytes = std::size_t(width_) * std::size_t(height_);
  return std::span<const std::uint8_t>(luma_.data(), lumaBytes + lumaBytes / 2);
}

}  // namespace pelmorant
