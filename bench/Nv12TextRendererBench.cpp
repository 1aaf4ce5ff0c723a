/*
 * Times drawing a two-line text card into an NV12 frame, with one renderer kept for the whole run
 * and the cost set against a memcpy of one frame.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/frames/Nv12TextRenderer.h"

namespace {

// The synthetic test pattern draws a new card every frame, 30 times a second.
void BM_Nv12TextRendererTestPattern(benchmark::State& state) {
  pelmorant::Nv12TextRenderer renderer(96);
  int frameNumber = 0;
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), pelmorant::bench::kNv12FrameBytes, pelmorant::bench::kNv12FrameBytes,
      [] { return std::vector<std::uint8_t>(pelmorant::bench::kNv12FrameBytes); },
      [&](std::vector<std::uint8_t>& frame) {
        // The number goes up with every call, whichever frame is drawn into, so no two renders get
        // the same text and a repeated string cannot flatter the result.
        renderer.Render("Pelmorant test pattern\nframe " + std::to_string(frameNumber++), {0.1f, 0.2f, 0.35f, 1},
                        frame);
        benchmark::DoNotOptimize(frame.data());
      });
}
BENCHMARK(BM_Nv12TextRendererTestPattern)->Apply(pelmorant::bench::HotAndCold);

}  // namespace
