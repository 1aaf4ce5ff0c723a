#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/bubble/BubbleWindow.h"
#include "engine/feed/OutputFeedSection.h"
#include "model/bubble/AudioWave.h"
#include "model/bubble/BubbleImage.h"
#include "model/feed/OutputFeedName.h"
#include "support/PrivateXServer.h"

namespace {

// One Bubble frame, 30 times a second: the circle at the Bubble's sizes from one camera frame,
// its cost beside a memcpy of the NV12 frame (the goal at 480 pixels: at most 8 of them).
void BM_BubbleImageRender(benchmark::State& state) {
  const int size = static_cast<int>(state.range(1));
  struct Set {
    std::vector<std::uint8_t> Nv12, Bgra;
    pelmorant::BubbleImage Image;
  };
  const std::size_t bgraBytes = std::size_t(size) * size * 4;
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), pelmorant::bench::kNv12FrameBytes + bgraBytes,
      pelmorant::bench::kNv12FrameBytes,
      [&] {
        Set set{std::vector<std::uint8_t>(pelmorant::bench::kNv12FrameBytes), std::vector<std::uint8_t>(bgraBytes), {}};
        for (std::size_t i = 0; i < set.Nv12.size(); ++i) set.Nv12[i] = static_cast<std::uint8_t>(i * 7);
        return set;
      },
      [&](Set& set) {
        set.Image.Render(set.Nv12, {420, 0, 1080, 1080}, size, true, pelmorant::BubbleShape::Circle, set.Bgra);
        benchmark::DoNotOptimize(set.Bgra.data());
      });
  state.counters["cpu%@30fps"] = pelmorant::bench::PercentOfACoreAt30Fps(state);
}
BENCHMARK(BM_BubbleImageRender)->ArgNames({"cold", "px"})->ArgsProduct({{0, 1}, {200, 480, 960}});

// The sound-wave bar under a 480-pixel Bubble, drawn every frame while a recording runs.
void BM_AudioWaveRender(benchmark::State& state) {
  std::vector<std::uint8_t> bar(480 * 96 * 4);
  double phase = 0;
  for (auto _ : state) {
    pelmorant::AudioWave::Render(bar, 480, 96, 0.6, phase);
    phase += 0.13;
    benchmark::DoNotOptimize(bar.data());
  }
  state.counters["cpu%@30fps"] = pelmorant::bench::PercentOfACoreAt30Fps(state);
}
BENCHMARK(BM_AudioWaveRender);

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A 480-pixel Bubble showing a fresh Output Feed frame on every tick of its 33 ms timer for 10 s on
// a private X server: the share of a core this process spends (the X server's own work not
// counted), in "cpu%".
void BM_BubbleWindow480For10Seconds(benchmark::State& state) {
  pelmorant::testing::PrivateXServer server(1920, 1080);
  const auto section = pelmorant::OutputFeedSection::Create(pelmorant::OutputFeedName::New(), [] { return 1; });
  std::vector<std::uint8_t> frame(pelmorant::bench::kNv12FrameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
  section->Write(frame, 1);
  for (auto _ : state) {
    auto bubble = pelmorant::BubbleWindow::Open(
        [&](std::span<std::uint8_t> buffer) { return section->Read(buffer); }, [] { return std::nullopt; },
        pelmorant::BubbleSettings{.Size = 480}, {});
    const double start = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["cpu%"] = (ProcessCpuSeconds() - start) / 10 * 100;
    bubble->Dispose();
  }
}
BENCHMARK(BM_BubbleWindow480For10Seconds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
