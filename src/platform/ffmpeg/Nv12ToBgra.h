#pragma once

#include <cstdint>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {

// Converts BT.709 studio-range NV12 pictures into opaque full-range BGRA of the same size with
// libswscale. The scaler is made again only when the size changes. One thread at a time uses it.
class Nv12ToBgra {
 public:
  Nv12ToBgra() = default;
  Nv12ToBgra(const Nv12ToBgra&) = delete;
  Nv12ToBgra& operator=(const Nv12ToBgra&) = delete;

  // `luma` and `chroma` have rows `width` bytes apart; `bgra` rows `width` x 4 bytes apart.
  void Convert(const std::uint8_t* luma, const std::uint8_t* chroma, std::int32_t width, std::int32_t height,
               std::uint8_t* bgra);

 private:
  SwsContextPtr scaler_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace pelmorant
