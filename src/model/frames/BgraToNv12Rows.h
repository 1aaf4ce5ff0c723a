#pragma once

#include <cstdint>

#include "platform/core/PixelKernel.h"

namespace pelmorant::BgraToNv12Rows {

// The weights of red, green and blue in one output of a colour matrix, in 1/256.
struct ColourWeights {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
};

// A studio-range RGB to Y'CbCr matrix in 8-bit fixed point.
struct ColourMatrix {
  ColourWeights Y;
  ColourWeights U;
  ColourWeights V;
};

// The camera's colour (BT.601) and the screen recordings' (BT.709), both limited range.
enum class ColourSpace { Bt601, Bt709 };

inline constexpr ColourMatrix kBt601{{66, 129, 25}, {-38, -74, 112}, {112, -94, -18}};
inline constexpr ColourMatrix kBt709{{47, 157, 16}, {-26, -86, 112}, {112, -102, -10}};

const ColourMatrix& MatrixOf(ColourSpace space);

// Limited-range luma of `count` BGRA pixels (alpha ignored), one byte each:
// ((Y.Red R + Y.Green G + Y.Blue B + 128) >> 8) + 16, e.g. ((66 R + 129 G + 25 B + 128) >> 8) + 16
// for BT.601.
void Luma(const std::uint8_t* bgra, std::uint8_t* luma, int count, ColourSpace space = ColourSpace::Bt601);

// `count` U, V pairs, each from the 2x2 block of pixels 2c and 2c + 1 of the BGRA rows `top` and
// `bottom`: every colour averaged as (sum of four + 2) >> 2, then U = ((U.Red R + U.Green G +
// U.Blue B + 128) >> 8) + 128 and V likewise, clamped to 0..255 (BT.601: U = ((112 B - 74 G -
// 38 R + 128) >> 8) + 128, V = ((112 R - 94 G - 18 B + 128) >> 8) + 128).
void Chroma(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count,
            ColourSpace space = ColourSpace::Bt601);

// Luma and Chroma in `set` (see PixelKernel.h); an ArgumentError when the processor does not run it.
void Luma(InstructionSet set, const std::uint8_t* bgra, std::uint8_t* luma, int count,
          ColourSpace space = ColourSpace::Bt601);
void Chroma(InstructionSet set, const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count,
            ColourSpace space = ColourSpace::Bt601);

// Two BGRA rows and the NV12 rows they become.
struct RowPairAt {
  const std::uint8_t* Top;
  const std::uint8_t* Bottom;
  std::uint8_t* LumaTop;
  std::uint8_t* LumaBottom;
  std::uint8_t* Chroma;
};

// Luma of the 2 x `blocks` pixels of both rows and the `blocks` U, V pairs they form: the bytes
// Luma and Chroma give. In AVX-512, vector output that is aligned goes past the cache (streaming
// stores, fenced before return), which spares reading the old contents of its lines first; in
// AVX2 it goes into the cache, which measured faster on the processors that run those rows.
void RowPair(const RowPairAt& at, int blocks, ColourSpace space = ColourSpace::Bt601);

// RowPair in `set`; an ArgumentError when the processor does not run it.
void RowPair(InstructionSet set, const RowPairAt& at, int blocks, ColourSpace space = ColourSpace::Bt601);

}  // namespace pelmorant::BgraToNv12Rows
