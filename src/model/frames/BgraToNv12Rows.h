#pragma once

#include <cstdint>

#include "platform/core/PixelKernel.h"

namespace pelmorant::BgraToNv12Rows {

// BT.601 limited-range luma of `count` BGRA pixels (alpha ignored), one byte each:
// ((66 R + 129 G + 25 B + 128) >> 8) + 16.
void Luma(const std::uint8_t* bgra, std::uint8_t* luma, int count);

// `count` U, V pairs, each from the 2x2 block of pixels 2c and 2c + 1 of the BGRA rows `top` and
// `bottom`: every colour averaged as (sum of four + 2) >> 2, then U = ((112 B - 74 G - 38 R + 128)
// >> 8) + 128 and V = ((112 R - 94 G - 18 B + 128) >> 8) + 128, clamped to 0..255.
void Chroma(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count);

// Luma and Chroma in `set` (see PixelKernel.h); an ArgumentError when the processor does not run it.
void Luma(InstructionSet set, const std::uint8_t* bgra, std::uint8_t* luma, int count);
void Chroma(InstructionSet set, const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count);

}  // namespace pelmorant::BgraToNv12Rows
