// Screen capture on a private Xvfb: one 1080p grab of the screen through MIT-SHM with the cursor
// blended in (beside a memcpy of its bytes), the thumbnails of 20 windows, and reading a
// 1000x300 picture of text. Wall time: the display server does part of each grab.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/screen/CaptureThumbnails.h"
#include "engine/screen/ScreenText.h"
#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"
#include "platform/screen/ShmGrabber.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbCursor.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDesktop.h"

namespace {

using pelmorant::testing::PrivateXServer;
using pelmorant::testing::TestDesktop;

// The mean wall seconds of `iterations` memcpys of `bytes` between two buffers.
double CaptureMemcpyWallSeconds(std::size_t bytes, std::int64_t iterations) {
  std::vector<std::uint8_t> source(bytes, 1), destination(bytes, 2);
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < iterations; ++i) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  return pelmorant::bench::SecondsSince(start) / static_cast<double>(std::max<std::int64_t>(iterations, 1));
}

void BM_CaptureGrab1080pWithCursor(benchmark::State& state) {
  PrivateXServer server(1920, 1080);
  TestDesktop desktop;
  desktop.Map(desktop.Make(1920, 1080, false, 0x336699, 0, 0));
  desktop.MovePointer(960, 540);
  desktop.Sync();
  pelmorant::XcbConnection x;
  pelmorant::ShmGrabber grabber(x);
  pelmorant::XcbCursor cursor(x);
  const pelmorant::ScreenArea area{0, 0, 1920, 1080};
  grabber.Grab(x.Root(), 0, 0, 1920, 1080);  // the shared memory is made and attached once
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto bgra = grabber.Grab(x.Root(), 0, 0, 1920, 1080);
    cursor.Refresh(area);
    cursor.DrawOnto(bgra, area);
    benchmark::DoNotOptimize(bgra.data());
  }
  const double grabSeconds =
      pelmorant::bench::SecondsSince(start) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  constexpr std::size_t kBytes = 1920 * 1080 * 4;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
  state.counters["xMemcpy"] = grabSeconds / CaptureMemcpyWallSeconds(kBytes, state.iterations());
}
BENCHMARK(BM_CaptureGrab1080pWithCursor)->UseRealTime()->Unit(benchmark::kMillisecond);

// One refresh of the picker: the thumbnails of 20 windows of 640x480 on a 1080p screen.
void BM_CaptureThumbnailsOf20Windows(benchmark::State& state) {
  PrivateXServer server(1920, 1080);
  TestDesktop desktop;
  std::vector<pelmorant::CaptureCandidate> candidates;
  for (int i = 0; i < 20; ++i) {
    xcb_window_t window =
        desktop.Make(640, 480, false, 0x102030u * static_cast<std::uint32_t>(i + 1), (i % 5) * 256, (i / 5) * 150);
    desktop.Map(window);
    pelmorant::ScreenTarget target;
    target.Name = "Window";
    target.Program = "/bin/true";
    candidates.push_back(pelmorant::CaptureCandidate{.Handle = window, .Target = target});
  }
  desktop.Sync();
  for (auto _ : state) {
    for (const auto& candidate : candidates) benchmark::DoNotOptimize(pelmorant::CaptureThumbnails::Take(candidate));
  }
}
BENCHMARK(BM_CaptureThumbnailsOf20Windows)->UseRealTime()->Unit(benchmark::kMillisecond);

// Two lines of text in a 1000x300 picture, read in English.
void BM_ScreenTextRead1000x300(benchmark::State& state) {
  pelmorant::testing::ScopedEnvironment english({{"LANGUAGE", "en"}});
  pelmorant::Canvas2D canvas(1000, 300);
  canvas.Clear(pelmorant::RgbaColor{1, 1, 1, 1});
  canvas.DrawText("The quarterly figures are in the shared folder\nPlease read them before the meeting",
                  pelmorant::TextFormat(pelmorant::kUiFontFamily, 28), pelmorant::RgbaColor{0, 0, 0, 1});
  auto pixels = canvas.Pixels();
  const std::vector<std::uint8_t> bgra(pixels.begin(), pixels.end());
  for (auto _ : state) {
    auto text = pelmorant::ScreenText::Read(bgra, 1000, 300);
    if (!text.Ok()) state.SkipWithError(text.Error()->c_str());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ScreenTextRead1000x300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
