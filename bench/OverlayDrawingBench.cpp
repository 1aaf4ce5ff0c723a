#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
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

// How long the benchmark waits for one step (a render, the feed showing or dropping the stroke)
// before it gives up: far beyond the few frames each takes.
constexpr auto kStepCap = std::chrono::seconds(10);

// Serves the UI dispatcher while polling `done` (the Output Feed has no signal of its own) until
// it holds or the cap passes; whether it held.
bool ServeUntil(ManualDispatcher& ui, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kStepCap;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (ui.RunPending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Runs `work` to its end while serving the UI dispatcher (where the view model resumes its
// drawing work); whether it ended, without failing, within the cap.
bool ServeToEnd(ManualDispatcher& ui, Task<> work) {
  // Shared with the coroutine, which may still end after a wait that gave up.
  struct Outcome {
    std::atomic<bool> Ended{false};
    std::exception_ptr Failure;
  };
  const auto outcome = std::make_shared<Outcome>();
  StartDetached(
      [](Task<> inner, std::shared_ptr<Outcome> out) -> Task<> {
        try {
          co_await std::move(inner);
        } catch (...) {
          out->Failure = std::current_exception();
        }
        out->Ended = true;
      }(std::move(work), outcome),
      [](std::exception_ptr) {});
  // Wakes the dispatcher once the cap passes, so that the wait below ends.
  std::atomic<bool> late{false};
  std::jthread watchdog([&](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait_for(lock, stop, kStepCap, [] { return false; });
    if (stop.stop_requested()) return;
    late = true;
    ui.Post([] {});
  });
  ui.RunUntil([&] { return outcome->Ended || late; });
  return outcome->Ended && !outcome->Failure;
}

// Draws `strokes` - 1 strokes, then in each iteration the last one (timed from its end until the
// Output Feed shows it) and its undo (until the feed drops it); what failed, or null.
const char* MeasureStrokes(benchmark::State& state, MainViewModel& vm, ManualDispatcher& ui, testing::FeedView& feed,
                           int strokes, std::vector<double>& latencies) {
  // A pixel on the last stroke, in frame pixels.
  const PreviewPoint probe = PreviewStroke(strokes - 1)[100];
  const auto x = static_cast<std::size_t>(probe.X * 2), y = static_cast<std::size_t>(probe.Y * 2);
  const auto shown = [&] {
    feed.Read(UtcNowTicks());
    return feed.Frame()[y * kNv12Width + x] > 200;
  };
  // A step of the view model ended within the cap and left no error.
  const auto ended = [&](Task<> work) { return ServeToEnd(ui, std::move(work)) && !vm.HasError(); };
  if (!feed.Open()) return "The Output Feed could not be opened.";
  if (!ended(vm.InitializeAsync())) return "The view model did not start.";
  vm.SetDrawColorIndex(static_cast<std::int32_t>(InkColor::White));
  vm.SetDrawPenWidth(20);
  vm.StartOverlayDrawing();
  for (int i = 0; i < strokes - 1; ++i) {
    if (!ended(vm.AddOverlayStrokeAsync(PreviewStroke(i), 960, 540))) return "An earlier stroke was not drawn.";
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ended(vm.AddOverlayStrokeAsync(PreviewStroke(strokes - 1), 960, 540))) return "The stroke was not drawn.";
    if (!ServeUntil(ui, shown)) return "The stroke did not appear in the Output Feed.";
    const double took = pelmorant::bench::SecondsSince(start);
    latencies.push_back(took);
    state.SetIterationTime(took);
    if (!ended(vm.UndoOverlayStrokeAsync())) return "The stroke was not undone.";
    if (!ServeUntil(ui, [&] { return !shown(); })) return "The undone stroke stayed in the Output Feed.";
  }
  return nullptr;
}

// From the end of a stroke (the pointer released) to the first Output Feed frame that shows it,
// on a running engine (its own 30-frames-a-second tick) with the real imaging service: the
// drawing holds state.range(0) strokes with the new one. The least, median and most of the iterations go
// into "min_ms", "median_ms" and "max_ms".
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
    testing::FeedView feed(engine->FeedName());
    const char* failure = MeasureStrokes(state, *vm, *ui, feed, strokes, latencies);
    // The view model's own message says more than the step that stopped.
    if (vm->HasError()) {
      state.SkipWithError(vm->ErrorMessage()->c_str());
    } else if (failure) {
      state.SkipWithError(failure);
    }
    ServeToEnd(*ui, vm->PendingWork());
  }
  engine->DisposeAsync().Wait();
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty()) return;
  state.counters["min_ms"] = latencies.front() * 1000;
  state.counters["median_ms"] = latencies[latencies.size() / 2] * 1000;
  state.counters["max_ms"] = latencies.back() * 1000;
}
BENCHMARK(BM_StrokeToOutputFeed)
    ->Arg(1)
    ->Arg(kDrawingStrokes)
    ->Iterations(31)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorant::bench
