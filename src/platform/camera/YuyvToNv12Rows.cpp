#include "platform/camera/YuyvToNv12Rows.h"

#include <stdexcept>

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::YuyvToNv12Rows {
namespace {

void LumaScalar(const std::uint8_t* __restrict yuyv, std::uint8_t* __restrict luma, int count) {
  for (int i = 0; i < count; ++i) luma[i] = yuyv[2 * i];
}

void LumaAndChromaScalar(const std::uint8_t* __restrict yuyv, std::uint8_t* __restrict luma,
                         std::uint8_t* __restrict chroma, int count) {
  for (int i = 0; i < count; ++i) {
    luma[i] = yuyv[2 * i];
    chroma[i] = yuyv[2 * i + 1];
  }
}

#if PELMORANT_HAS_AVX2_VERSION

// The even bytes of two vectors are packed from 16-bit lanes masked to their low byte, the odd
// ones from lanes shifted down by 8. Packing works per 128-bit lane, so the 8-byte groups come
// out interleaved and one permutation puts them back in order.
namespace avx2 {

PELMORANT_AVX2_VERSION __m256i Load(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

PELMORANT_AVX2_VERSION void Store(std::uint8_t* bytes, __m256i packed) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), _mm256_permute4x64_epi64(packed, 0xD8));
}

PELMORANT_AVX2_VERSION __m256i EvenBytes(__m256i a, __m256i b) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  return _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
}

PELMORANT_AVX2_VERSION __m256i OddBytes(__m256i a, __m256i b) {
  return _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
}

PELMORANT_AVX2_VERSION void LumaRow(const std::uint8_t* __restrict yuyv, std::uint8_t* __restrict luma, int count) {
  int i = 0;
  for (; i + 32 <= count; i += 32) Store(luma + i, EvenBytes(Load(yuyv + 2 * i), Load(yuyv + 2 * i + 32)));
  LumaScalar(yuyv + 2 * i, luma + i, count - i);
}

PELMORANT_AVX2_VERSION void LumaAndChromaRow(const std::uint8_t* __restrict yuyv, std::uint8_t* __restrict luma,
                                             std::uint8_t* __restrict chroma, int count) {
  int i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i a = Load(yuyv + 2 * i), b = Load(yuyv + 2 * i + 32);
    Store(luma + i, EvenBytes(a, b));
    Store(chroma + i, OddBytes(a, b));
  }
  LumaAndChromaScalar(yuyv + 2 * i, luma + i, chroma + i, count - i);
}

}  // namespace avx2

// The same twice as wide; the permutation gathers the 8-byte groups of four lanes.
namespace avx512 {

// Every lane: the masked form of the permutation, whose plain form trips a false
// uninitialised-value warning in this compiler's headers.
constexpr __mmask8 kAll = 0xFF;

PELMORANT_AVX512_VERSION void Store(std::uint8_t* bytes, __m512i packed) {
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  _mm512_storeu_si512(bytes, _mm512_maskz_permutexvar_epi64(kAll, order, packed));
}

PELMORANT_AVX512_VERSION __m512i EvenBytes(__m512i a, __m512i b) {
  const __m512i low = _mm512_set1_epi16(0x00FF);
  return _mm512_packus_epi16(_mm512_and_si512(a, low), _mm512_and_si512(b, low));
}

PELMORANT_AVX512_VERSION __m512i OddBytes(__m512i a, __m512i b) {
  return _mm512_packus_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8));
}

PELMORANT_AVX512_VERSION void LumaRow(const std::uint8_t* __restrict yuyv, std::uint8_t* __restrict luma, int count) {
  int i = 0;
  for (; i + 64 <= count; i += 64) {
    Store(luma + i, EvenBytes(_mm512_loadu_si512(yuyv + 2 * i), _mm512_loadu_si512(yuyv + 2 * i + 64)));
  }
  LumaScalar(yuyv + 2 * i, luma + i, count - i);
}

PELMORANT_AVX512_VERSION void LumaAndChromaRow(const std::uint8_t* __restrict yuyv, std::uint8_t* __restrict luma,
                                               std::uint8_t* __restrict chroma, int count) {
  int i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i a = _mm512_loadu_si512(yuyv + 2 * i), b = _mm512_loadu_si512(yuyv + 2 * i + 64);
    Store(luma + i, EvenBytes(a, b));
    Store(chroma + i, OddBytes(a, b));
  }
  LumaAndChromaScalar(yuyv + 2 * i, luma + i, chroma + i, count - i);
}

}  // namespace avx512

// The loader's choice among the versions.
PELMORANT_AVX512_VERSION void BestLumaRow(const std::uint8_t* yuyv, std::uint8_t* luma, int count) {
  avx512::LumaRow(yuyv, luma, count);
}

PELMORANT_AVX512_VERSION void BestLumaAndChromaRow(const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma,
                                                   int count) {
  avx512::LumaAndChromaRow(yuyv, luma, chroma, count);
}

PELMORANT_AVX2_VERSION void BestLumaRow(const std::uint8_t* yuyv, std::uint8_t* luma, int count) {
  avx2::LumaRow(yuyv, luma, count);
}

PELMORANT_AVX2_VERSION void BestLumaAndChromaRow(const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma,
                                                 int count) {
  avx2::LumaAndChromaRow(yuyv, luma, chroma, count);
}

#endif

PELMORANT_BASELINE_VERSION void BestLumaRow(const std::uint8_t* yuyv, std::uint8_t* luma, int count) {
  LumaScalar(yuyv, luma, count);
}

PELMORANT_BASELINE_VERSION void BestLumaAndChromaRow(const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma,
                                                     int count) {
  LumaAndChromaScalar(yuyv, luma, chroma, count);
}

void CheckRuns(InstructionSet set) {
  if (!Runs(set)) throw std::invalid_argument("set");
}

}  // namespace

void Luma(const std::uint8_t* yuyv, std::uint8_t* luma, int count) { BestLumaRow(yuyv, luma, count); }

void LumaAndChroma(const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma, int count) {
  BestLumaAndChromaRow(yuyv, luma, chroma, count);
}

void Luma(InstructionSet set, const std::uint8_t* yuyv, std::uint8_t* luma, int count) {
  CheckRuns(set);
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx2) return avx2::LumaRow(yuyv, luma, count);
  if (set == InstructionSet::Avx512) return avx512::LumaRow(yuyv, luma, count);
#endif
  LumaScalar(yuyv, luma, count);
}

void LumaAndChroma(InstructionSet set, const std::uint8_t* yuyv, std::uint8_t* luma, std::uint8_t* chroma, int count) {
  CheckRuns(set);
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx2) return avx2::LumaAndChromaRow(yuyv, luma, chroma, count);
  if (set == InstructionSet::Avx512) return avx512::LumaAndChromaRow(yuyv, luma, chroma, count);
#endif
  LumaAndChromaScalar(yuyv, luma, chroma, count);
}

}  // namespace pelmorant::YuyvToNv12Rows
