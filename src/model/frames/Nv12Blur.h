#pragma once

#include <cstdint>
#include <span>

#include "model/core/PixelRect.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant::Nv12Blur {

// Blurs `region` of an NV12 frame of any even size (pitch = width) in place: the region is
// snapped outward to even coordinates and clipped to the frame, then each plane gets three
// passes of a separable box filter whose radius grows with the region (luma at least
// max(8, height / 60), chroma half of that). Samples outside the region only feed the filter.
// A region without positive width and height changes nothing.
void Blur(std::span<std::uint8_t> nv12, int width, int height, const PixelRect& region);

// The same in `set` (see PixelKernel.h); an ArgumentError when the processor does not run it.
void Blur(InstructionSet set, std::span<std::uint8_t> nv12, int width, int height, const PixelRect& region);

// Reflects `position` into 0..count - 1 without repeating the edge sample: -1 maps to 1 and
// count to count - 2; a line of one sample always maps to 0.
int Mirror(int position, int count);

}  // namespace pelmorant::Nv12Blur
