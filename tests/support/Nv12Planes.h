#pragma once

#include <cstdint>
#include <span>

#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12View.h"

namespace pelmorant::testing {

// A 1920x1080 frame's planes as a producer hands them over, left for the receiver to check.
inline Nv12View Planes1080p(std::span<const std::uint8_t> luma, int lumaStride, std::span<const std::uint8_t> chroma,
                            int chromaStride, std::int64_t utcTicks = 0) {
  return Nv12View::Unchecked(luma, lumaStride, chroma, chromaStride, kNv12Width, kNv12Height, utcTicks);
}

}  // namespace pelmorant::testing
