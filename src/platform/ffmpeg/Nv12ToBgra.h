#pragma once

#include <cstdint>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {

// Converts BT.709 studio-range NV12 pictures into opaque full-range BGRA with libswscale, at
// their own size or scaled to another. The scaler is made again only when a size changes. One
// thread at a time uses it.
class Nv12ToBgra {
 public:
  Nv12ToBgra() = default;
  Nv12ToBgra(const Nv12ToBgra&) = delete;
  Nv12ToBgra& operator=(const Nv12ToBgra&) = delete;

  // `luma` and `chroma` have rows `width` bytes apart; `bgra` rows `width` x 4 bytes apart.
  void Convert(const std::uint8_t* luma, const std::uint8_t* chroma, std::int32_t width, std::int32_t height,
               std::uint8_t* bgra) {
    Convert(luma, chroma, width, height, bgra, width, height);
  }
  // The same scaled to `bgraWidth` x `bgraHeight`, rows `bgraWidth` x 4 bytes apart.
  void Convert(const std::uint8_t* luma, const std::uint8_t* chroma, std::int32_t width, std::int32_t height,
               std::uint8_t* bgra, std::int32_t bgraWidth, std::int32_t bgraHeight);

 private:
  SwsContextPtr scaler_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t bgraWidth_ = 0;
  std::int32_t bgraHeight_ = 0;
};

}  // namespace pelmorant
