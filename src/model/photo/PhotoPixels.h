#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A picture of the photo editor, Snapshots and overlay drawings: straight (not premultiplied)
// BGRA, rows from the top without gaps (pitch Width x 4). The byte array is shared and never
// written: an edit copies it into a new picture. Two pictures are equal when they hold the very
// same array and the same size, so comparing states never compares pixels.
class PhotoPixels {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // An empty 0 x 0 picture.
  PhotoPixels();

  // Throws ArgumentError when the array is missing, a side is negative or the array does not
  // hold exactly width x height x 4 bytes: every reader indexes it by the size.
  PhotoPixels(std::shared_ptr<const Bytes> bgra, std::int32_t width, std::int32_t height);

  // Takes the bytes into a new shared array, with the same checks.
  PhotoPixels(Bytes bgra, std::int32_t width, std::int32_t height);

  const std::shared_ptr<const Bytes>& Bgra() const { return bgra_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  static constexpr std::string_view kRecordName = "PhotoPixels";
  static constexpr std::string_view kMemberNames[] = {"Bgra", "Width", "Height"};
  auto Members() const { return std::tie(bgra_, width_, height_); }

  // "PhotoPixels { Bgra = 64 bytes, Width = 4, Height = 4 }": the size of the array, not its bytes.
  std::string ToString() const;
  friend std::ostream& operator<<(std::ostream& out, const PhotoPixels& pixels) { return out << pixels.ToString(); }
  friend bool operator==(const PhotoPixels& a, const PhotoPixels& b) { return RecordEquals(a, b); }

 private:
  std::shared_ptr<const Bytes> bgra_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace pelmorant
