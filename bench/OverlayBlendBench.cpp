#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/overlays/OverlayPlanes.h"

namespace {

// Blends one overlay of width x height onto a 1080p NV12 frame. The bytes touched are the
// covered frame bytes (1.5 a pixel) and the keep and value arrays (two 16-bit entries for
// each of them): 7.5 bytes a pixel, the figure the memcpy ratio is taken over.
void BM_BlendOverlay(benchmark::State& state) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  const auto height = static_cast<std::int32_t>(state.range(1));
  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 200 : i * 7);
  const auto planes = pelmorant::OverlayPlanes::Create(bitmap, width * 4, width, height, 0, 0, 0.8);
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state, 2), pelmorant::bench::kNv12FrameBytes,
      static_cast<std::size_t>(width) * height * 15 / 2,
      [] { return std::vector<std::uint8_t>(pelmorant::bench::kNv12FrameBytes, 90); },
      [&](std::vector<std::uint8_t>& frame) {
        planes->BlendOnto(frame);
        benchmark::DoNotOptimize(frame.data());
      });
}
BENCHMARK(BM_BlendOverlay)
    ->ArgNames({"width", "height", "cold"})
    ->Args({640, 360, 0})
    ->Args({640, 360, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1});

}  // namespace
