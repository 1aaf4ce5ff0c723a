#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/camera/PelmorantEngine.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/drawing/OverlayDrawing.h"
#include "model/time/Clocks.h"
#include "model/time/TimeProvider.h"
#include "tests/engine/camera/EngineTestKit.h"
#include "tests/support/EmptyClipboard.h"
#include "tests/support/FakeLiveSources.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant::bench {
namespace {

constexpr int kDrawingStrokes = 20;

// Stroke `index` of the drawing: a line across the frame sampled every 8 pixels, as a pointer
// reports it, in preview units of a 960x540 preview.
std::vector<PreviewPoint> PreviewStroke(int index) {
  std::vector<PreviewPoint> points;
  const double y = 15 + index * 26;
  for (double x = 10; x <= 950; x += 4) points.push_back({x, y + (static_cast<int>(x) % 40) / 10.0});
  return points;
}

std::vector<DrawStroke> FrameStrokes(int count, float width) {
  std::vector<DrawStroke> strokes;
  for (int i = 0; i < count; ++i) {
    strokes.push_back(
        {InkColor::Red, width,
         std::make_shared<const std::vector<InkPoint>>(OverlayDrawing::ToFrame(PreviewStroke(i), 960, 540))});
  }
  return strokes;
}

// Painting 20 strokes across the frame at the widest pen into one picture.
void BM_OverlayDrawingRender(benchmark::State& state) {
  const std::vector<DrawStroke> strokes = FrameStrokes(kDrawingStrokes, 20);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const DrawingPicture picture = OverlayDrawing::Render(strokes);
    bytes = picture.Pixels.Bgra()->size();
    benchmark::DoNotOptimize(picture.Pixels.Bgra()->data());
  }
  state.counters["pictureMB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_OverlayDrawingRender)->Unit(benchmark::kMillisecond);

// From the end of a stroke (the pointer released) to the first Output Feed frame that shows it,
// on a running engine (its own 30-frames-a-second tick) with the real imaging service: the
// drawing holds state.range(0) strokes with the new one. The median goes into "median_ms".
void BM_StrokeToOutputFeed(benchmark::State& state) {
  const int strokes = static_cast<int>(state.range(0));
  testing::TempFolder folder;
  EngineOptions options;
  options.DataFolder = folder.Path();
  options.CreateVirtualCamera = false;
  const std::vector<std::uint8_t> black = [] {
    std::vector<std::uint8_t> frame(kNv12FrameBytes, 128);
    std::fill_n(frame.begin(), kNv12LumaBytes, 16);
    return frame;
  }();
  auto source = std::make_shared<testing::PacedPatternSource>(
      [&black](std::uint64_t) { return std::span<const std::uint8_t>(black); });
  auto engine = PelmorantEngine::StartAsync(options, source, [](const std::string&) {}).Engine;
  std::vector<double> latencies;
  {
    auto ui = std::make_shared<ManualDispatcher>();
    auto pool = std::make_shared<ThreadPool>(2);
    testing::EmptyClipboard clipboard;
    auto imaging = std::make_shared<PhotoImagingService>(*pool, *ui, clipboard);
    auto vm =
        MainViewModel::Create(std::make_shared<testing::TestEngineHost>(engine, pool, folder / "ai"), nullptr,
                              folder.Path(), folder / "program", std::make_shared<SystemTimeProvider>(), ui, pool);
    vm->SetPhotoImaging(imaging);
    SyncWait(vm->InitializeAsync());
    testing::FeedView feed(engine->FeedName());
    vm->SetDrawColorIndex(static_cast<std::int32_t>(InkColor::White));
    vm->SetDrawPenWidth(20);
    vm->StartOverlayDrawing();
    const auto draw = [&](Task<> work) {
      bool done = false;
      StartDetached(
          [](Task<> inner, bool& finished) -> Task<> {
            co_await std::move(inner);
            finished = true;
          }(std::move(work), done),
          [](std::exception_ptr) {});
      ui->RunUntil([&] { return done; });
    };
    for (int i = 0; i < strokes - 1; ++i) draw(vm->AddOverlayStrokeAsync(PreviewStroke(i), 960, 540));
    // A pixel on the last stroke, in frame pixels.
    const PreviewPoint probe = PreviewStroke(strokes - 1)[100];
    const auto x = static_cast<std::size_t>(probe.X * 2), y = static_cast<std::size_t>(probe.Y * 2);
    const auto shown = [&] {
      feed.Read(UtcNowTicks());
      return feed.Frame()[y * kNv12Width + x] > 200;
    };
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      draw(vm->AddOverlayStrokeAsync(PreviewStroke(strokes - 1), 960, 540));
      while (!shown()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      const double took = pelmorant::bench::SecondsSince(start);
      latencies.push_back(took);
      state.SetIterationTime(took);
      draw(vm->UndoOverlayStrokeAsync());
      while (shown()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (vm->HasError()) state.SkipWithError(vm->ErrorMessage()->c_str());
    SyncWait(vm->PendingWork());
  }
  engine->DisposeAsync().Wait();
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) state.counters["median_ms"] = latencies[latencies.size() / 2] * 1000;
}
BENCHMARK(BM_StrokeToOutputFeed)
    ->Arg(1)
    ->Arg(kDrawingStrokes)
    ->Iterations(31)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorant::bench
