#include "model/frames/Yuyv.h"

#include <string>

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant::Yuyv {
namespace {

// One picture row: `luma` 1920 bytes, `chroma` 960 U, V pairs, into 3,840 YUYV bytes.
PELMORANT_PIXEL_KERNEL
void ConvertRow(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict chroma,
                std::uint8_t* __restrict yuyv) {
  for (int pair = 0; pair < kNv12Width / 2; ++pair) {
    yuyv[4 * pair] = luma[2 * pair];
    yuyv[4 * pair + 1] = chroma[2 * pair];
    yuyv[4 * pair + 2] = luma[2 * pair + 1];
    yuyv[4 * pair + 3] = chroma[2 * pair + 1];
  }
}

}  // namespace

void FromNv12(std::span<const std::uint8_t> nv12, std::span<std::uint8_t> yuyv) {
  if (nv12.size() < kNv12FrameBytes) {
    throw ArgumentError("Frame must be " + std::to_string(kNv12FrameBytes) + " bytes.", "nv12");
  }
  if (yuyv.size() < kFrameBytes) throw ArgumentError("Frame must be " + std::to_string(kFrameBytes) + " bytes.", "yuyv");
  const std::uint8_t* chroma = nv12.data() + kNv12LumaBytes;
  for (int row = 0; row < kNv12Height; ++row) {
    ConvertRow(nv12.data() + std::size_t(row) * kNv12Pitch, chroma + std::size_t(row / 2) * kNv12Pitch,
               yuyv.data() + std::size_t(row) * kNv12Width * 2);
  }
}

}  // namespace pelmorant::Yuyv
