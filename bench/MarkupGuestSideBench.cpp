/*
 * Times two pieces of shared markup: a guest building its scene from the messages it received, and
 * the host's mirror working out what to send after its ink changed. Each benchmark first builds up
 * a large amount of held ink outside the timed loop, then repeats one small round of work. The
 * points held are reported as a counter and, times the size of an InkPoint, set the length of the
 * memcpy used for comparison.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchUtil.h"
#include "model/ink/ScreenInk.h"
#include "model/markup/HostInkMirror.h"
#include "model/markup/MarkupGuestSide.h"

namespace pelmorant::bench {
namespace {

constexpr std::int64_t kGuestBenchT0 = 638'000'000'000'000'000;

// The scene of a guest holding 11 authors' markup (the host and ten members) of 100 ended strokes
// of 100 points each, against a memcpy of those points.
void BM_MarkupGuestSideScene(benchmark::State& state) {
  MarkupGuestSide guest("Ann");
  guest.Connected();
  // This guest gets id 20, apart from the host's 0 and the roster's 1 to 10, so no author below is
  // the guest itself.
  guest.Receive(R"({"t":"you","id":20})", kGuestBenchT0);
  guest.Receive(R"({"t":"allow","rgb":"#FFD60A"})", kGuestBenchT0);
  std::string roster = R"({"t":"guests","list":[)";
  for (int member = 1; member <= 10; ++member) {
    roster += (member > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(member) + R"(,"rgb":"#0A6CFF"})";
  }
  guest.Receive(roster + "]}", kGuestBenchT0);
  std::string points;
  // Only 99 pairs, as "down" brings the first point of each stroke: 1 + 99 = 100.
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
  // Counted from the strokes held, not from the loops: 11 x 100 x 100 gives 110,000 when every
  // message is taken, and a refused one shows as a lower counter.
  for (const auto& [key, stroke] : guest.Strokes()) held += stroke.PointCount();
  for (auto _ : state) {
    GuestScene scene = guest.Scene(kGuestBenchT0);
    benchmark::DoNotOptimize(scene);
  }
  state.counters["points"] = static_cast<double>(held);
  ReportRatioToMemcpy(state, held * sizeof(InkPoint), Regime::Hot);
}
BENCHMARK(BM_MarkupGuestSideScene)->Unit(benchmark::kMicrosecond);

// The host's mirror after one new point of the stroke in progress, with 1,000 strokes of 100
// points and 100 texts already sent, against a memcpy of the held points.
void BM_HostInkMirrorChanges(benchmark::State& state) {
  constexpr InkRect kArea{0, 0, 1920, 1080};
  ScreenInk ink;
  ink.ToggleDraw();
  std::size_t held = 0;
  for (int stroke = 0; stroke < 1000; ++stroke) {
    ink.BeginStroke({static_cast<float>(stroke % 1900), static_cast<float>(stroke % 1000)}, InkColor::Red, 4);
    for (int i = 1; i < 100; ++i)
      ink.ExtendStroke({static_cast<float>(stroke % 1900 + i * 0.1), static_cast<float>(stroke % 1000)});
    ink.EndStroke(0);
    held += 100;
  }
  for (int text = 0; text < 100; ++text) {
    ink.BeginText({static_cast<float>(text * 10), 500}, InkColor::Blue, 20);
    ink.Type(U'a');
    ink.EndText();
  }
  ink.BeginStroke({10, 10}, InkColor::Red, 4);
  HostInkMirror mirror;
  std::int64_t now = 0;
  // Called once before timing, so that the first timed call does not also have to deal with all
  // the ink drawn above.
  benchmark::DoNotOptimize(mirror.Changes(ink, kArea, 1, now));
  float x = 10;
  for (auto _ : state) {
    // Turning back to 10 at 1900 keeps the growing stroke inside the 1920-wide area, however many
    // iterations run.
    x = x < 1900 ? x + 0.1f : 10;
    ink.ExtendStroke({x, 10});
    now += HostInkMirror::kPointsInterval;
    auto messages = mirror.Changes(ink, kArea, 1, now);
    benchmark::DoNotOptimize(messages);
  }
  state.counters["points"] = static_cast<double>(held);
  ReportRatioToMemcpy(state, held * sizeof(InkPoint), Regime::Hot);
}
BENCHMARK(BM_HostInkMirrorChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
