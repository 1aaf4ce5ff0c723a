#include "model/photo/MatteExp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant {
namespace {

#if PELMORANT_HAS_AVX2_VERSION
// The exponential as the C library computes it on processors with FMA: x / ln 2 split into k / 32
// + r / 32 with k whole, 2^(k / 32) from a table of 2^(i / 32) (i = k mod 32, less i x 2^47 in
// its bits) with k / 32 added to its exponent, and 2^(r / 32) from a cubic, all in doubles with
// the same fused steps, rounded to a float at the end. Inputs of magnitude 88 and above, infinite
// or NaN take the library's own path.
constexpr std::uint64_t kExpTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
constexpr double kInvLn2Scaled = 0x1.71547652b82fep+5;  // 32 / ln 2
constexpr double kShift = 0x1.8p+52;
constexpr double kCubic[3] = {0x1.c6af84b912394p-20, 0x1.ebfce50fac4f3p-13, 0x1.62e42ff0c52d6p-6};
// Inputs whose bits >> 20, sign left out, exceed this (|x| >= 88, infinities, NaN) go to std::exp.
constexpr std::int32_t kLargestFastTop = 0x42a;

__attribute__((target("avx2,fma"))) __m128 ExpOfFour(__m128 x) {
  const __m256d xd = _mm256_cvtps_pd(x);
  const __m256d scale = _mm256_set1_pd(kInvLn2Scaled), shift = _mm256_set1_pd(kShift);
  __m256d kd = _mm256_fmadd_pd(scale, xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_fmsub_pd(scale, xd, kd);
  const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  __m256i t = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kExpTable), index, 8);
  t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
  const __m256d z = _mm256_fmadd_pd(r, _mm256_set1_pd(kCubic[0]), _mm256_set1_pd(kCubic[1]));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kCubic[2]), _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  y = _mm256_mul_pd(y, _mm256_castsi256_pd(t));
  return _mm256_cvtpd_ps(y);
}

__attribute__((target("avx2,fma"))) void VectorExpOfNegated(const float* values, float* out, std::size_t count) {
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 x = _mm256_xor_ps(_mm256_loadu_ps(values + i), signBit);
    const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(x), 20), _mm256_set1_epi32(0x7ff));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(top, _mm256_set1_epi32(kLargestFastTop))) != 0) {
      for (std::size_t k = i; k < i + 8; ++k) out[k] = std::exp(-values[k]);
      continue;
    }
    _mm_storeu_ps(out + i, ExpOfFour(_mm256_castps256_ps128(x)));
    _mm_storeu_ps(out + i + 4, ExpOfFour(_mm256_extractf128_ps(x, 1)));
  }
  for (; i < count; ++i) out[i] = std::exp(-values[i]);
}

// Whether the vector form gives std::exp's bits here: on processors with AVX2 and FMA, for
// values spread over the whole fast range, both signs, and near rounding ties.
bool VectorFormMatches() {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
  constexpr std::size_t kProbes = 1 << 16;
  static float probes[kProbes], results[kProbes];
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < kProbes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    probes[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 180.0f;
  }
  VectorExpOfNegated(probes, results, kProbes);
  for (std::size_t i = 0; i < kProbes; ++i) {
    const float expected = std::exp(-probes[i]);
    if (std::memcmp(&expected, &results[i], sizeof expected) != 0) return false;
  }
  return true;
}
#endif

}  // namespace

void ExpOfNegated(const float* values, float* out, std::size_t count) {
#if PELMORANT_HAS_AVX2_VERSION
  static const bool vector = VectorFormMatches();
  if (vector) {
    VectorExpOfNegated(values, out, count);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) out[i] = std::exp(-values[i]);
}

}  // namespace pelmorant
