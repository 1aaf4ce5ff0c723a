#include <benchmark/benchmark.h>

#include <cstdint>

#include "model/ink/ScreenInk.h"

namespace pelmorant::bench {
namespace {

// A drawing ink with 1,000 ended strokes of 100 points each, scattered over a 1920 by 1080
// surface: the most a user draws before the ink gets slow to look at. `fading` strokes fade
// after they end, as with the user's fade setting on.
ScreenInk InkOfThousandStrokes(bool fading) {
  ScreenInk ink;
  ink.ToggleDraw();
  ink.Fade = fading;
  unsigned seed = 12345;
  const auto next = [&](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % range);
  };
  for (int stroke = 0; stroke < 1'000; ++stroke) {
    InkPoint point{next(1920), next(1080)};
    ink.BeginStroke(point, InkColor::Red, 4);
    for (int i = 1; i < 100; ++i) {
      point = {point.X + next(9) - 4, point.Y + next(9) - 4 + 0.5f};
      ink.ExtendStroke(point);
    }
    ink.EndStroke(0);
  }
  return ink;
}

// One eraser step where nothing is hit, so every segment of every stroke is measured: the
// window does this for each pointer move of a right-button drag (8 ms apart at 120 Hz).
void BM_ScreenInkEraseMissingEverything(benchmark::State& state) {
  ScreenInk ink = InkOfThousandStrokes(false);
  for (auto _ : state) benchmark::DoNotOptimize(ink.Erase({-100, -100}, 10));
  state.counters["strokes"] = static_cast<double>(ink.Strokes.size());
}
BENCHMARK(BM_ScreenInkEraseMissingEverything)->Unit(benchmark::kMicrosecond);

// One animation tick's bookkeeping: Prune, then NeedsAnimation, with nothing run out. Strokes
// that do not fade are the longest case (NeedsAnimation looks at every one); with fading strokes
// it stops at the first.
void BM_ScreenInkPruneAndNeedsAnimation(benchmark::State& state) {
  const bool fading = state.range(0) != 0;
  ScreenInk ink = InkOfThousandStrokes(fading);
  const std::int64_t now = 10'000'000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ink.Prune(now));
    benchmark::DoNotOptimize(ink.NeedsAnimation(now));
  }
  state.counters["strokes"] = static_cast<double>(ink.Strokes.size());
}
BENCHMARK(BM_ScreenInkPruneAndNeedsAnimation)->ArgName("fading")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
