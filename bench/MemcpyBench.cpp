#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchUtil.h"

namespace {

// The yardstick: copying one NV12 frame, hot and cold. Pixel benchmarks print their cost as a
// ratio to it, measured the same way in the same regime ("xMemcpy", 1 here by definition).
void BM_MemcpyFrame(benchmark::State& state) {
  struct Copy {
    std::vector<unsigned char> Source, Destination;
  };
  constexpr std::size_t kBytes = pelmorant::bench::kNv12FrameBytes;
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), 2 * kBytes, kBytes,
      [] {
        return Copy{std::vector<unsigned char>(kBytes, 1), std::vector<unsigned char>(kBytes)};
      },
      [](Copy& copy) {
        std::memcpy(copy.Destination.data(), copy.Source.data(), kBytes);
        benchmark::DoNotOptimize(copy.Destination.data());
      });
}
BENCHMARK(BM_MemcpyFrame)->Apply(pelmorant::bench::HotAndCold);

}  // namespace
