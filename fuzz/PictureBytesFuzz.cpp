// Feeds arbitrary bytes to the picture decoder as a picture file's contents. Only PictureError may
// come out; the pixel cap is lowered so that a claimed size cannot exhaust the fuzzer's memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/picture/PictureCodec.h"
#include "platform/picture/PictureError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int64_t kFuzzPixelCap = std::int64_t{1} << 20;
  try {
    const auto picture = pelmorant::PictureCodec::DecodeStillBytes({data, size}, "fuzz input", kFuzzPixelCap);
    if (picture.Bgra.size() != static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4) {
      __builtin_trap();
    }
  } catch (const pelmorant::PictureError&) {
  }
  return 0;
}
