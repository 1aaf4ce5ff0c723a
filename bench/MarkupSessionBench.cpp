#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "bench/MarkupBenchMessages.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupPictures.h"
#include "model/markup/MarkupSession.h"
#include "model/markup/MarkupWire.h"
#include "support/MarkupSessionScript.h"

namespace pelmorant::bench {
namespace {

// One guest message of 1,000 points with 50,000 points held, then the strokes handed to Screen
// Ink. The work also starts and clears the stroke each time (two short messages), so the held
// points stay the same; the anchor is MarkupWire's bare read of the same "pts" (Read + Points).
void BM_MarkupSessionReceivePts(benchmark::State& state) {
  using testing::DrawStroke;
  using testing::FromGuest;
  MarkupSession session(InkColor::Red);
  testing::Admit(session, 1);
  testing::Admit(session, 2);
  for (std::int32_t id = 1; id <= 4; ++id) DrawStroke(session, 1, id, 10'000);
  DrawStroke(session, 1, 5, 8'999);  // 48,999 held, and 1,001 below
  const std::string down = FromGuest(2, testing::Down(1));
  const std::string pts = SpreadGuestPts(2, 1);
  const std::string clear = FromGuest(2, R"("t":"clear")");
  const auto work = [&] { HostSessionRound(session, down, pts, clear); };
  for (auto _ : state) work();
  session.Receive(down, testing::kSessionT0);
  session.Receive(pts, testing::kSessionT0);
  state.counters["held"] = static_cast<double>(session.AllGuests()[0].PointTotal + session.AllGuests()[1].PointTotal);
  ReportRatio(state, "xBareRead", work, [&] {
    auto points = MarkupWire::Read(pts, MarkupWire::Points);
    benchmark::DoNotOptimize(points);
  });
}
BENCHMARK(BM_MarkupSessionReceivePts)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kSessionBenchFrameBytes = 1920 * 1080 * 4;

// Offering a 1920x1080 BGRA frame: unchanged (refused after a full comparison) or changed (taken
// and copied). The yardstick is a memcpy of the same frame(s) into one kept buffer, so both read
// and write the same buffers: two sources and the kept copy when the frame changes.
void BM_MarkupPicturesOffer(benchmark::State& state) {
  const bool changed = state.range(0) == 1;
  std::vector<std::byte> first(kSessionBenchFrameBytes), second(kSessionBenchFrameBytes);
  for (std::size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<std::byte>(i * 7);
    second[i] = static_cast<std::byte>(i * 7 + 1);
  }
  MarkupPictures pictures(1);
  TimeSpan now{};
  pictures.Offer(first, 1920, 1080, now);
  bool odd = false;
  const auto work = [&] {
    now += MarkupPictures::kInterval;
    odd = changed && !odd;
    auto outcome = pictures.Offer(odd ? second : first, 1920, 1080, now);
    benchmark::DoNotOptimize(outcome);
    benchmark::ClobberMemory();
  };
  for (auto _ : state) work();
  std::vector<std::byte> kept(kSessionBenchFrameBytes);
  bool anchorOdd = false;
  ReportRatio(state, "xMemcpy", work, [&] {
    anchorOdd = changed && !anchorOdd;
    std::memcpy(kept.data(), (anchorOdd ? second : first).data(), kept.size());
    benchmark::DoNotOptimize(kept.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_MarkupPicturesOffer)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
