/*
 * Times PreviewImage::FromNv12 by handing RunOverSets a maker of buffer pairs and a step that
 * converts one pair, in the regimes that HotAndCold registers.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/frames/PreviewImage.h"

namespace {

// The preview thread's conversion of one camera frame, 30 times a second.
void BM_PreviewImageFromNv12(benchmark::State& state) {
  struct Set {
    std::vector<std::uint8_t> Nv12, Bgra;
  };
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), pelmorant::bench::kNv12FrameBytes + pelmorant::PreviewImage::kBytes,
      pelmorant::bench::kNv12FrameBytes,
      [] {
        Set set{std::vector<std::uint8_t>(pelmorant::bench::kNv12FrameBytes),
                std::vector<std::uint8_t>(pelmorant::PreviewImage::kBytes)};
        // Index times 7 wraps at 256, so index 37 gives 259, stored as 3; as 7 is odd, each run of
        // 256 bytes holds every value once.
        for (std::size_t i = 0; i < set.Nv12.size(); ++i) set.Nv12[i] = static_cast<std::uint8_t>(i * 7);
        return set;
      },
      [](Set& set) {
        pelmorant::PreviewImage::FromNv12(set.Nv12, set.Bgra);
        benchmark::DoNotOptimize(set.Bgra.data());
      });
}
BENCHMARK(BM_PreviewImageFromNv12)->Apply(pelmorant::bench::HotAndCold);

}  // namespace
