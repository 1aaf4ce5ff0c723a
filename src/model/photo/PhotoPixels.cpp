/*
 * Checks and holds a picture's shared pixel array together with its size. Each constructor leaves
 * a non-null array behind, so ToString can read its length without a check. The size checks live
 * in one constructor, and the one taking plain bytes wraps them and hands over to it.
 */
#include "model/photo/PhotoPixels.h"

#include <fmt/format.h>

#include <utility>

#include "model/core/ArgumentError.h"

namespace pelmorant {

namespace {

// Default pictures share this one array, so they allocate nothing more and compare equal, since
// equality looks at the array's identity.
const std::shared_ptr<const PhotoPixels::Bytes>& EmptyBytes() {
  static const auto empty = std::make_shared<const PhotoPixels::Bytes>();
  return empty;
}

}  // namespace

PhotoPixels::PhotoPixels() : bgra_(EmptyBytes()) {}

PhotoPixels::PhotoPixels(std::shared_ptr<const Bytes> bgra, std::int32_t width, std::int32_t height)
    : bgra_(std::move(bgra)), width_(width), height_(height) {
  if (!bgra_) throw ArgumentError("The picture has no pixel array.", "bgra");
  if (width < 0) throw ArgumentOutOfRangeError("width", "A picture's width cannot be negative.", std::to_string(width));
  if (height < 0) {
    throw ArgumentOutOfRangeError("height", "A picture's height cannot be negative.", std::to_string(height));
  }
  // Both sides are known to be non-negative here, and even two sides of 2^31 - 1 give a product
  // that fits 64 bits.
  const std::uint64_t needed = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  if (bgra_->size() != needed) {
    throw ArgumentError(fmt::format("A {} x {} picture needs {} bytes, but its pixel array holds {}.", width, height,
                                    needed, bgra_->size()),
                        "bgra");
  }
}

PhotoPixels::PhotoPixels(Bytes bgra, std::int32_t width, std::int32_t height)
    : PhotoPixels(std::make_shared<const Bytes>(std::move(bgra)), width, height) {}

std::string PhotoPixels::ToString() const {
  return fmt::format("PhotoPixels {{ Bgra = {} bytes, Width = {}, Height = {} }}", bgra_->size(), width_, height_);
}

}  // namespace pelmorant
