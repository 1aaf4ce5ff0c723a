#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/live/SyntheticPattern.h"
#include "model/frames/Nv12Frame.h"

namespace {

// The synthetic Live Source's drawing: frame after frame into the one frame it keeps, as its
// thread does 30 times a second. "percentOfACoreAt30Fps" is its share of one core.
void BM_SyntheticPatternKeptFrame(benchmark::State& state) {
  pelmorant::Nv12TextRenderer renderer(96);
  std::vector<std::uint8_t> frame(pelmorant::kNv12FrameBytes);
  std::uint64_t n = 0;
  pelmorant::SyntheticPattern::Render(renderer, frame, n++);
  for (auto _ : state) {
    pelmorant::SyntheticPattern::Render(renderer, frame, n++);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.counters["percentOfACoreAt30Fps"] = pelmorant::bench::PercentOfACoreAt30Fps(state);
}
BENCHMARK(BM_SyntheticPatternKeptFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
