#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchUtil.h"
#include "model/markup/MarkupGuestSide.h"

namespace pelmorant::bench {
namespace {

constexpr std::int64_t kGuestBenchT0 = 638'000'000'000'000'000;

// The scene of a guest holding 11 authors' markup (the host and ten members) of 100 ended strokes
// of 100 points each, against a memcpy of those points.
void BM_MarkupGuestSideScene(benchmark::State& state) {
  MarkupGuestSide guest("Ann");
  guest.Connected();
  guest.Receive(R"({"t":"you","id":20})", kGuestBenchT0);
  guest.Receive(R"({"t":"allow","rgb":"#FFD60A"})", kGuestBenchT0);
  std::string roster = R"({"t":"guests","list":[)";
  for (int member = 1; member <= 10; ++member) {
    roster += (member > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(member) + R"(,"rgb":"#0A6CFF"})";
  }
  guest.Receive(roster + "]}", kGuestBenchT0);
  std::string points;
  for (int i = 0; i < 99; ++i) points += std::string(i > 0 ? "," : "") + "0.25,0.75";
  std::size_t held = 0;
  for (int author = 0; author <= 10; ++author) {
    const std::string from = "\"from\":" + std::to_string(author);
    for (int id = 1; id <= 100; ++id) {
      const std::string key = from + ",\"id\":" + std::to_string(id);
      guest.Receive("{\"t\":\"down\"," + key + R"(,"x":0.5,"y":0.5,"w":4,"rgb":"#FF1E1E"})", kGuestBenchT0);
      guest.Receive("{\"t\":\"pts\"," + key + ",\"p\":[" + points + "]}", kGuestBenchT0);
      guest.Receive("{\"t\":\"up\"," + key + "}", kGuestBenchT0);
    }
  }
  for (const auto& [key, stroke] : guest.Strokes()) held += stroke.PointCount();
  for (auto _ : state) {
    GuestScene scene = guest.Scene(kGuestBenchT0);
    benchmark::DoNotOptimize(scene);
  }
  state.counters["points"] = static_cast<double>(held);
  ReportRatioToMemcpy(state, held * sizeof(InkPoint), Regime::Hot);
}
BENCHMARK(BM_MarkupGuestSideScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
