#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/background/BackgroundCompositor.h"
#include "model/frames/Nv12View.h"

namespace {

using pelmorant::BackgroundCompositor;
using pelmorant::Nv12View;
using pelmorant::bench::kNv12FrameBytes;

std::vector<std::uint8_t> Pattern(std::size_t bytes, unsigned step) {
  std::vector<std::uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * step + i / 4099);
  return data;
}

// A mask with a soft person shape in the middle, so the compose mixes every kind of byte.
std::vector<float> PersonMask() {
  std::vector<float> mask(BackgroundCompositor::kMaskValues);
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 256; ++x) {
      const float dx = (x - 128) / 70.0f, dy = (y - 100) / 90.0f;
      mask[static_cast<std::size_t>(y) * 256 + x] = std::max(0.0f, std::min(1.0f, 2 - 2 * (dx * dx + dy * dy)));
    }
  }
  return mask;
}

using pelmorant::bench::RegimeOf;
using pelmorant::bench::RunOverSets;
using Bytes = std::vector<std::uint8_t>;

// A camera frame, the background made from it and the output.
struct Frames {
  Bytes Frame, Background, Output;
};

Frames MakeFrames(unsigned step) {
  return {Pattern(kNv12FrameBytes, step), Pattern(kNv12FrameBytes, 11), Bytes(kNv12FrameBytes)};
}

// The segmentation model's 256x160 input from a camera frame.
void BM_BackgroundModelInput(benchmark::State& state) {
  BackgroundCompositor compositor;
  std::vector<float> input(BackgroundCompositor::kModelInputValues);
  RunOverSets(
      state, RegimeOf(state), kNv12FrameBytes, kNv12FrameBytes, [] { return Pattern(kNv12FrameBytes, 3); },
      [&](const Bytes& frame) {
        compositor.ModelInput(Nv12View::FromFrame(frame), input);
        benchmark::DoNotOptimize(input.data());
      });
}
BENCHMARK(BM_BackgroundModelInput)->Apply(pelmorant::bench::HotAndCold);

void BM_BackgroundBlur(benchmark::State& state) {
  const auto strength = static_cast<std::int32_t>(state.range(0));
  BackgroundCompositor compositor;
  RunOverSets(
      state, RegimeOf(state, 1), 3 * kNv12FrameBytes, kNv12FrameBytes, [] { return MakeFrames(5); },
      [&](Frames& set) {
        compositor.Blur(Nv12View::FromFrame(set.Frame), set.Background, strength);
        benchmark::DoNotOptimize(set.Background.data());
      });
}
BENCHMARK(BM_BackgroundBlur)->ArgNames({"strength", "cold"})->ArgsProduct({{100, 50}, {0, 1}});

void BM_BackgroundCompose(benchmark::State& state) {
  BackgroundCompositor compositor;
  compositor.UpdateMask(PersonMask());
  RunOverSets(
      state, RegimeOf(state), 3 * kNv12FrameBytes, kNv12FrameBytes, [] { return MakeFrames(7); },
      [&](Frames& set) {
        compositor.Compose(Nv12View::FromFrame(set.Frame), set.Background, set.Output);
        benchmark::DoNotOptimize(set.Output.data());
      });
}
BENCHMARK(BM_BackgroundCompose)->Apply(pelmorant::bench::HotAndCold);

// Everything the background effect does on one frame in blur mode, on one core: model input,
// mask update, blur at strength 100 and compose (the model itself excluded). "percentOfACoreAt30Fps"
// is its share of one core at 30 frames a second.
void BM_BackgroundWholeFrame(benchmark::State& state) {
  const auto mask = PersonMask();
  BackgroundCompositor compositor;
  std::vector<float> input(BackgroundCompositor::kModelInputValues);
  RunOverSets(
      state, RegimeOf(state), 3 * kNv12FrameBytes, kNv12FrameBytes, [] { return MakeFrames(13); },
      [&](Frames& set) {
        const auto view = Nv12View::FromFrame(set.Frame);
        compositor.ModelInput(view, input);
        compositor.UpdateMask(mask);
        compositor.Blur(view, set.Background, 100);
        compositor.Compose(view, set.Background, set.Output);
        benchmark::DoNotOptimize(set.Output.data());
      });
  state.counters["percentOfACoreAt30Fps"] = pelmorant::bench::PercentOfACoreAt30Fps(state);
}
BENCHMARK(BM_BackgroundWholeFrame)->Apply(pelmorant::bench::HotAndCold)->Unit(benchmark::kMillisecond);

}  // namespace
