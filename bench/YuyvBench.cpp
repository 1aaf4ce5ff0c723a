#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/Yuyv.h"

namespace {

// The camera host's conversion for the v4l2loopback device, once per frame. It writes 4,147,200
// bytes, so it is compared with a memcpy of that many.
void BM_YuyvFromNv12(benchmark::State& state) {
  struct Set {
    std::vector<std::uint8_t> Nv12, Yuyv;
  };
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), pelmorant::kNv12FrameBytes + pelmorant::Yuyv::kFrameBytes,
      pelmorant::Yuyv::kFrameBytes,
      [] {
        Set set{std::vector<std::uint8_t>(pelmorant::kNv12FrameBytes),
                std::vector<std::uint8_t>(pelmorant::Yuyv::kFrameBytes)};
        for (std::size_t i = 0; i < set.Nv12.size(); ++i) set.Nv12[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
        return set;
      },
      [](Set& set) { pelmorant::Yuyv::FromNv12(set.Nv12, set.Yuyv); });
}
BENCHMARK(BM_YuyvFromNv12)->Apply(pelmorant::bench::HotAndCold)->Unit(benchmark::kMicrosecond);

}  // namespace
