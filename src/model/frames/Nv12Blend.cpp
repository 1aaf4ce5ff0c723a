#include "model/frames/Nv12Blend.h"

#include <cstring>

#include "model/core/ArgumentError.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::Nv12Blend {
namespace {

// The largest sum is 65,408, so 16-bit lanes hold it and the compiler vectorises the loop.
void CrossfadeScalar(const std::uint8_t* a, const std::uint8_t* b, int weightOfB, std::uint8_t* out,
                     std::size_t count) {
  const auto weightA = static_cast<std::uint16_t>(256 - weightOfB);
  const auto weightB = static_cast<std::uint16_t>(weightOfB);
  for (std::size_t i = 0; i < count; ++i) {
    const auto sum = static_cast<std::uint16_t>(weightA * a[i] + weightB * b[i] + 128);
    out[i] = static_cast<std::uint8_t>(sum >> 8);
  }
}

#if PELMORANT_HAS_AVX2_VERSION

// ((256 - w) a + w b + 128) >> 8 is a + ((w (b - a) + 128) >> 8); mulhrs of b - a by 128 w
// computes (((b - a) w 128 >> 14) + 1) >> 1, which is that shifted term, in 16-bit lanes.
PELMORANT_AVX2_VERSION __m256i Crossfade16(__m256i a, __m256i b, __m256i scaledWeight) {
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), scaledWeight));
}

PELMORANT_AVX2_VERSION void Crossfade(const std::uint8_t* a, const std::uint8_t* b, int weightOfB, std::uint8_t* out,
                                      std::size_t count) {
  const __m256i scaledWeight = _mm256_set1_epi16(static_cast<short>(128 * weightOfB));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i bytesA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i bytesB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i low =
        Crossfade16(_mm256_unpacklo_epi8(bytesA, zero), _mm256_unpacklo_epi8(bytesB, zero), scaledWeight);
    const __m256i high =
        Crossfade16(_mm256_unpackhi_epi8(bytesA, zero), _mm256_unpackhi_epi8(bytesB, zero), scaledWeight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
  }
  CrossfadeScalar(a + i, b + i, weightOfB, out + i, count - i);
}

#endif

PELMORANT_BASELINE_VERSION void Crossfade(const std::uint8_t* a, const std::uint8_t* b, int weightOfB,
                                          std::uint8_t* out, std::size_t count) {
  CrossfadeScalar(a, b, weightOfB, out, count);
}

}  // namespace

void Blend(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int weightOfB,
           std::span<std::uint8_t> destination) {
  if (weightOfB < 0 || weightOfB > 256) throw ArgumentOutOfRangeError("weightOfB");
  if (a.size() != destination.size() || b.size() != destination.size()) {
    throw ArgumentError("a, b and destination must be the same length.");
  }
  if (weightOfB == 0 || weightOfB == 256) {
    const auto& chosen = weightOfB == 0 ? a : b;
    if (!chosen.empty()) std::memmove(destination.data(), chosen.data(), chosen.size());
    return;
  }
  Crossfade(a.data(), b.data(), weightOfB, destination.data(), destination.size());
}

}  // namespace pelmorant::Nv12Blend
