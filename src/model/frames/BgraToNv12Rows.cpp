#include "model/frames/BgraToNv12Rows.h"

#include <cstring>

#include "model/frames/Bt601.h"
#include "model/frames/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::BgraToNv12Rows {
namespace {

std::uint32_t LoadPixel(const std::uint8_t* bytes) {
  std::uint32_t pixel;
  std::memcpy(&pixel, bytes, sizeof pixel);
  return pixel;
}

// Pixels are read as little-endian words: blue in the low byte, then green, red, alpha.
void LumaScalar(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict luma, int count) {
  for (int c = 0; c < count; ++c) {
    const std::uint32_t pixel = LoadPixel(bgra + 4 * c);
    const int b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF;
    luma[c] = static_cast<std::uint8_t>(Bt601::Luma(r, g, b));
  }
}

// Blue and red of the four pixels are summed side by side in the two halves of one word.
void ChromaScalar(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                  std::uint8_t* __restrict chroma, int count) {
  constexpr std::uint32_t kLowBytes = 0x00FF00FF;
  for (int c = 0; c < count; ++c) {
    const std::uint32_t p0 = LoadPixel(top + 8 * c), p1 = LoadPixel(top + 8 * c + 4);
    const std::uint32_t p2 = LoadPixel(bottom + 8 * c), p3 = LoadPixel(bottom + 8 * c + 4);
    const std::uint32_t blueRed = (p0 & kLowBytes) + (p1 & kLowBytes) + (p2 & kLowBytes) + (p3 & kLowBytes);
    const std::uint32_t green = ((p0 >> 8) & 0xFF) + ((p1 >> 8) & 0xFF) + ((p2 >> 8) & 0xFF) + ((p3 >> 8) & 0xFF);
    const int b = static_cast<int>(((blueRed & 0xFFFF) + 2) >> 2);
    const int r = static_cast<int>(((blueRed >> 16) + 2) >> 2);
    const int g = static_cast<int>((green + 2) >> 2);
    chroma[2 * c] = static_cast<std::uint8_t>(Bt601::ChromaU(r, g, b));
    chroma[2 * c + 1] = static_cast<std::uint8_t>(Bt601::ChromaV(r, g, b));
  }
}

#if PELMORANT_HAS_AVX2_VERSION

// The AVX2 rows work in 16- and 32-bit lanes; no sum below leaves its lane's range, so the bytes
// equal the scalar formulas. Packing works per 128-bit half, so results come out with their
// 4-byte groups interleaved and are put back in order by one permutation as they are stored.

PELMORANT_AVX2_VERSION __m256i Load(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

PELMORANT_AVX2_VERSION void Store(std::uint8_t* bytes, __m256i value) {
  // Dword order 0, 4, 1, 5, 2, 6, 3, 7: the first halves of both lanes, then the second ones.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes),
                      _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

// The maddubs multiply-add of unsigned coefficient bytes and signed colour bytes (taken less
// 128) gives 25 B + 129 G and 66 R of each pixel in two 16-bit lanes.
PELMORANT_AVX2_VERSION __m256i LumaTerms8(const std::uint8_t* bgra) {
  const __m256i coefficients = _mm256_set1_epi32(0x00428119);  // 25, 129, 66, 0 for B, G, R, A
  return _mm256_maddubs_epi16(coefficients, _mm256_xor_si256(Load(bgra), _mm256_set1_epi8(-128)));
}

// (x + 128) / 256 rounded down, for every signed 16-bit lane x: mulhrs by 128 computes
// (((x x 128) >> 14) + 1) >> 1, the same value.
PELMORANT_AVX2_VERSION __m256i RoundedShift8(__m256i x) { return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(128)); }

// 16 pixels' luma less 126 in 16-bit lanes: the summed terms are Y' - 28,160 (Y' = 66 R + 129 G
// + 25 B, and 28,160 = 110 x 256), within -28,160..27,973, so the rounded shift gives
// ((Y' + 128) >> 8) - 110; the 110 and the formula's 16 are added back after packing.
PELMORANT_AVX2_VERSION __m256i Luma16(const std::uint8_t* bgra) {
  return RoundedShift8(_mm256_hadd_epi16(LumaTerms8(bgra), LumaTerms8(bgra + 32)));
}

PELMORANT_AVX2_VERSION void LumaRow(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict luma, int count) {
  int c = 0;
  for (; c + 32 <= count; c += 32) {
    const __m256i low = _mm256_packs_epi16(Luma16(bgra + 4 * c), Luma16(bgra + 4 * c + 64));
    Store(luma + c, _mm256_add_epi8(low, _mm256_set1_epi8(126)));
  }
  LumaScalar(bgra + 4 * c, luma + c, count - c);
}

// The B, G, R, A means of 4 blocks (8 pixels of each row) in 16-bit lanes: the bytes of each
// colour of a pixel pair are put side by side and summed by maddubs with ones; mulhrs by 8,192
// turns a sum s into ((s >> 1) + 1) >> 1, which is (s + 2) >> 2.
PELMORANT_AVX2_VERSION __m256i Means4(const std::uint8_t* top, const std::uint8_t* bottom) {
  const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7,
                                         8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i topSums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(top), pairs), ones);
  const __m256i bottomSums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(bottom), pairs), ones);
  return _mm256_mulhrs_epi16(_mm256_add_epi16(topSums, bottomSums), _mm256_set1_epi16(8192));
}

// (U' + 128) >> 8 and (V' + 128) >> 8 of 8 blocks, U' = 112 B - 74 G - 38 R and
// V' = 112 R - 94 G - 18 B within -28,560..28,560, from the means packed into bytes; per
// 128-bit half the four U come first, then the four V.
PELMORANT_AVX2_VERSION __m256i Chroma8(const std::uint8_t* top, const std::uint8_t* bottom) {
  const __m256i means = _mm256_packus_epi16(Means4(top, bottom), Means4(top + 32, bottom + 32));
  const __m256i uCoefficients = _mm256_set1_epi32(0x00DAB670);  // 112, -74, -38, 0
  const __m256i vCoefficients = _mm256_set1_epi32(0x0070A2EE);  // -18, -94, 112, 0
  return RoundedShift8(
      _mm256_hadd_epi16(_mm256_maddubs_epi16(means, uCoefficients), _mm256_maddubs_epi16(means, vCoefficients)));
}

PELMORANT_AVX2_VERSION void ChromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                                      std::uint8_t* __restrict chroma, int count) {
  // Four U then four V become U, V pairs.
  const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                                              7, 8, 12, 9, 13, 10, 14, 11, 15);
  int c = 0;
  for (; c + 16 <= count; c += 16) {
    // The values lie within -112..112, so they pack exactly into signed bytes; + 128 is a flip of the top bit.
    const __m256i low =
        _mm256_packs_epi16(Chroma8(top + 8 * c, bottom + 8 * c), Chroma8(top + 8 * c + 64, bottom + 8 * c + 64));
    Store(chroma + 2 * c, _mm256_shuffle_epi8(_mm256_xor_si256(low, _mm256_set1_epi8(-128)), interleave));
  }
  ChromaScalar(top + 8 * c, bottom + 8 * c, chroma + 2 * c, count - c);
}

#endif

PELMORANT_BASELINE_VERSION void LumaRow(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict luma, int count) {
  LumaScalar(bgra, luma, count);
}

PELMORANT_BASELINE_VERSION void ChromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                                          std::uint8_t* __restrict chroma, int count) {
  ChromaScalar(top, bottom, chroma, count);
}

}  // namespace

void Luma(const std::uint8_t* bgra, std::uint8_t* luma, int count) { LumaRow(bgra, luma, count); }

void Chroma(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count) {
  ChromaRow(top, bottom, chroma, count);
}

}  // namespace pelmorant::BgraToNv12Rows
