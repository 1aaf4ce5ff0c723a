/*
 * Times Resampler::Resize for the area, linear and cubic filters, each with cold 0 and 1. One
 * resampler, built before the runs for the fixed sizes and filter, serves all buffer sets, so its
 * construction stays out of the measured step.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/pictures/Resampler.h"

namespace {

using pelmorant::BgraImage;
using pelmorant::PixelRect;
using pelmorant::Resampler;
using pelmorant::ResizeFilter;

// A 1920x1080 BGRA picture to 960x540, the whole destination; compared with a memcpy of the
// source and destination bytes.
void BM_Resample1080pToHalf(benchmark::State& state) {
  const auto filter = static_cast<ResizeFilter>(state.range(0));
  struct Set {
    std::vector<std::uint8_t> Source, Destination;
  };
  constexpr std::size_t kSourceBytes = 1920 * 1080 * 4, kDestinationBytes = 960 * 540 * 4;
  Resampler resampler(1920, 1080, 960, 540, filter);
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state, 1), kSourceBytes + kDestinationBytes, kSourceBytes + kDestinationBytes,
      [] {
        Set set{std::vector<std::uint8_t>(kSourceBytes), std::vector<std::uint8_t>(kDestinationBytes)};
        // A row is 7680 bytes, and 31 * 7680 is a multiple of 256, so the first term alone would
        // make all rows identical; i / 7680 adds the row number, so byte 0 of row 1 is 1 instead
        // of 0.
        for (std::size_t i = 0; i < kSourceBytes; ++i) set.Source[i] = static_cast<std::uint8_t>(i * 31 + i / 7680);
        return set;
      },
      [&](Set& set) {
        const BgraImage in(set.Source, 1920, 1080, 1920 * 4), out(set.Destination, 960, 540, 960 * 4);
        resampler.Resize(in, out, PixelRect{0, 0, 960, 540});
        benchmark::DoNotOptimize(set.Destination.data());
      });
}
BENCHMARK(BM_Resample1080pToHalf)
    ->ArgNames({"filter", "cold"})
    ->ArgsProduct({{static_cast<int>(ResizeFilter::Area), static_cast<int>(ResizeFilter::Linear),
                    static_cast<int>(ResizeFilter::Cubic)},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
