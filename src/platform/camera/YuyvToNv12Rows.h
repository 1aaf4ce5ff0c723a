#pragma once

#include <cstdint>

#include "platform/core/PixelKernel.h"

namespace pelmorant::YuyvToNv12Rows {

// The luma of one packed YUYV row of `count` pixels (count even): its even bytes, Y0 Y1 ...
void Luma(const std::uint8_t* yuyv, std::uint8_t* luma, int count);

// The luma of one YUYV row and its U, V pairs (its odd bytes, U0 V0 U1 V1 ...): NV12 keeps the
// chroma of the second row of each pair of rows.
void LumaAndChroma(const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma, int count);

// The same in `set` (see PixelKernel.h); std::invalid_argument ("set") when the processor does
// not run it.
void Luma(InstructionSet set, const std::uint8_t* yuyv, std::uint8_t* luma, int count);
void LumaAndChroma(InstructionSet set, const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma, int count);

}  // namespace pelmorant::YuyvToNv12Rows
