#include "model/frames/BilinearRow.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::BilinearRow {
namespace {

// Output bytes per run, and runs per step of the vector rows.
constexpr int kRun = 8;
constexpr int kRunsPerStep = 4;

// What the steps of a row read: the taps of each sample, and per run its 16 input bytes, where
// each output's two inputs lie in them and the second weights; VectorSteps marks the steps whose
// runs all fit.
struct StepTables {
  int Steps, SampleBytes;
  const int *First, *Second, *Weight, *Base;
  const std::uint8_t *FirstBytes, *SecondBytes, *VectorSteps;
  const std::uint16_t* Weights;
};

template <int SampleBytes>
PELMORANT_PIXEL_KERNEL void InterpolateRow(const std::uint8_t* __restrict in, const int* __restrict first,
                                           const int* __restrict second, const int* __restrict weight, int count,
                                           std::uint8_t* __restrict out) {
  for (int j = 0; j < count; ++j) {
    const int w = weight[j];
    for (int b = 0; b < SampleBytes; ++b) {
      const int left = in[SampleBytes * first[j] + b], right = in[SampleBytes * second[j] + b];
      out[SampleBytes * j + b] = static_cast<std::uint8_t>(((256 - w) * left + w * right + 128) >> 8);
    }
  }
}

void InterpolateSamples(const std::uint8_t* in, const int* first, const int* second, const int* weight, int count,
                        int sampleBytes, std::uint8_t* out) {
  if (sampleBytes == 1) {
    InterpolateRow<1>(in, first, second, weight, count, out);
  } else {
    InterpolateRow<2>(in, first, second, weight, count, out);
  }
}

#if PELMORANT_HAS_AVX2_VERSION

// Two runs: two 16-byte inputs per 256-bit vector, their bytes shuffled into 16-bit lanes as
// a and b, and (256 - w) a + w b + 128 computed as (a << 8) + w (b - a) + 128, which lies in
// 0..65,408 and so comes out exact in wrapping 16-bit lanes, then shifted down by 8.
PELMORANT_AVX2_VERSION inline __m256i Run2(const std::uint8_t* in, const int* base, const std::uint8_t* firstBytes,
                                           const std::uint8_t* secondBytes, const std::uint16_t* weights) {
  const __m256i bytes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base[0]))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base[1])), 1);
  const __m256i a = _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(firstBytes)));
  const __m256i b = _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(secondBytes)));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(w, _mm256_sub_epi16(b, a))), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(sum, 8);
}

// Steps marked in `vectorSteps` four runs at a time (packing works per 128-bit lane, so one
// permutation puts the runs in order), the others a sample at a time.
PELMORANT_AVX2_VERSION void InterpolateSteps(const StepTables& tables, const std::uint8_t* in, std::uint8_t* out) {
  // The tables in locals: stores through `out` could otherwise change them for the compiler.
  const StepTables t = tables;
  const int samplesPerStep = kRun * kRunsPerStep / t.SampleBytes;
  for (int step = 0; step < t.Steps; ++step) {
    const int run = step * kRunsPerStep;
    if (t.VectorSteps[step]) {
      const int* base = t.Base + run;
      const std::uint8_t* firstBytes = t.FirstBytes + std::size_t(run) * 16;
      const std::uint8_t* secondBytes = t.SecondBytes + std::size_t(run) * 16;
      const std::uint16_t* weights = t.Weights + std::size_t(run) * kRun;
      const __m256i low = Run2(in, base, firstBytes, secondBytes, weights);
      const __m256i high = Run2(in, base + 2, firstBytes + 32, secondBytes + 32, weights + 16);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t(run) * kRun),
                          _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
    } else {
      const int done = step * samplesPerStep;
      InterpolateSamples(in, t.First + done, t.Second + done, t.Weight + done, samplesPerStep, t.SampleBytes,
                         out + std::size_t(done) * t.SampleBytes);
    }
  }
}

#endif

PELMORANT_BASELINE_VERSION void InterpolateSteps(const StepTables& tables, const std::uint8_t* in, std::uint8_t* out) {
  const int samples = tables.Steps * kRun * kRunsPerStep / tables.SampleBytes;
  InterpolateSamples(in, tables.First, tables.Second, tables.Weight, samples, tables.SampleBytes, out);
}

}  // namespace

Taps::Taps(int capacity) {
  const auto runs = static_cast<std::size_t>(capacity / kRun + kRunsPerStep);
  first_.reserve(static_cast<std::size_t>(capacity));
  second_.reserve(static_cast<std::size_t>(capacity));
  weight_.reserve(static_cast<std::size_t>(capacity));
  base_.reserve(runs);
  vectorSteps_.reserve(runs / kRunsPerStep);
  firstBytes_.reserve(runs * 16);
  secondBytes_.reserve(runs * 16);
  weights_.reserve(runs * kRun);
}

void Taps::Prepare(const int* first, const int* second, const int* weight, int count, int sampleBytes, int readable) {
  if (static_cast<std::size_t>(count) * static_cast<std::size_t>(sampleBytes) > first_.capacity()) {
    throw std::length_error("More taps than the room made for them.");
  }
  count_ = count;
  sampleBytes_ = sampleBytes;
  first_.assign(first, first + count);
  second_.assign(second, second + count);
  weight_.assign(weight, weight + count);
  // Only whole steps of kRunsPerStep runs go to the vector rows, and only where each run's
  // inputs fit in its 16 bytes and those are readable.
  const int runs = count * sampleBytes / (kRun * kRunsPerStep) * kRunsPerStep;
  base_.assign(static_cast<std::size_t>(runs), 0);
  firstBytes_.assign(static_cast<std::size_t>(runs) * 16, 0x80);
  secondBytes_.assign(static_cast<std::size_t>(runs) * 16, 0x80);
  weights_.assign(static_cast<std::size_t>(runs) * kRun, 0);
  for (int run = 0; run < runs; ++run) {
    const auto inputOf = [&](const int* taps, int o) { return sampleBytes * taps[o / sampleBytes] + o % sampleBytes; };
    const int base = inputOf(first, run * kRun);
    bool fits = base + 16 <= readable;
    for (int k = 0; k < kRun && fits; ++k) {
      const int o = run * kRun + k;
      const int a = inputOf(first, o) - base, b = inputOf(second, o) - base;
      fits = a >= 0 && a < 16 && b >= 0 && b < 16;
      firstBytes_[std::size_t(run) * 16 + 2 * k] = static_cast<std::uint8_t>(a);
      secondBytes_[std::size_t(run) * 16 + 2 * k] = static_cast<std::uint8_t>(b);
      weights_[std::size_t(run) * kRun + k] = static_cast<std::uint16_t>(weight[o / sampleBytes]);
    }
    base_[std::size_t(run)] = fits ? base : -1;
  }
  vectorSteps_.assign(static_cast<std::size_t>(runs / kRunsPerStep), 0);
  for (int step = 0; step < runs / kRunsPerStep; ++step) {
    vectorSteps_[std::size_t(step)] =
        std::all_of(base_.begin() + step * kRunsPerStep, base_.begin() + (step + 1) * kRunsPerStep,
                    [](int base) { return base >= 0; });
  }
}

void Taps::Interpolate(const std::uint8_t* in, std::uint8_t* out) const {
  const int steps = static_cast<int>(base_.size()) / kRunsPerStep;
  InterpolateSteps({steps, sampleBytes_, first_.data(), second_.data(), weight_.data(), base_.data(),
                    firstBytes_.data(), secondBytes_.data(), vectorSteps_.data(), weights_.data()},
                   in, out);
  const int done = steps * kRun * kRunsPerStep / sampleBytes_;
  InterpolateSamples(in, first_.data() + done, second_.data() + done, weight_.data() + done, count_ - done,
                     sampleBytes_, out + std::size_t(done) * sampleBytes_);
}

}  // namespace pelmorant::BilinearRow
