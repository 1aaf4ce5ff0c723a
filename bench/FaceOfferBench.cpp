#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/faces/FaceFrameHandoff.h"

namespace {

using pelmorant::FaceFrameHandoff;
using pelmorant::bench::kNv12FrameBytes;

// What the tick pays to offer its frame to an idle face sensor (100 ms after the last offer):
// one copy into the buffer made once, beside a memcpy of the same bytes.
void BM_FaceFrameOffer(benchmark::State& state) {
  FaceFrameHandoff handoff;
  handoff.Open();
  handoff.SetWanted(true);
  std::int64_t now = 0;
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), kNv12FrameBytes, kNv12FrameBytes,
      [] { return std::vector<std::uint8_t>(kNv12FrameBytes, 90); },
      [&](const std::vector<std::uint8_t>& frame) {
        now += FaceFrameHandoff::kOfferInterval;
        handoff.Offer(frame, true, now);
        handoff.Done();
      });
}
BENCHMARK(BM_FaceFrameOffer)->Apply(pelmorant::bench::HotAndCold);

// An offer that finds the sensor busy: dropped and counted, nothing copied.
void BM_FaceFrameOfferWhileBusy(benchmark::State& state) {
  FaceFrameHandoff handoff;
  handoff.Open();
  handoff.SetWanted(true);
  const std::vector<std::uint8_t> frame(kNv12FrameBytes, 90);
  std::int64_t now = 0;
  handoff.Offer(frame, true, now);
  for (auto _ : state) {
    now += FaceFrameHandoff::kOfferInterval;
    benchmark::DoNotOptimize(handoff.Offer(frame, true, now));
  }
}
BENCHMARK(BM_FaceFrameOfferWhileBusy);

}  // namespace
