// Screen Ink's picture of a chosen part of the screen on a private 3840x1080 Xvfb of two
// monitors. One 1920x1080 grab as the window takes it (through memory shared with the server,
// copied once into the picture it hands on with every alpha set, the picture's array reused
// once its owner let the last one go) beside ffmpeg's own screen grabber reading
// raw 1920x1080 frames of the same server in the same run, per frame; and the time from the
// release of a drag to the set's Grabbed, without and with a compositor (the window hides and
// waits for two screen refreshes before the picture with one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"
#include "Pelmorant.App/ink/ScreenInkSet.h"
#include "Pelmorant.App/ink/ScreenPicture.h"
#include "bench/BenchUtil.h"
#include "platform/layered/LayeredWindow.h"
#include "tests/support/PrivateXServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGrabWidth = 1920;
constexpr int kGrabHeight = 1080;
constexpr int kFfmpegFrames = 480;

// A layered window whose posted work grabs the screen as Screen Ink's window does.
class GrabHandler final : public pelmorant::LayeredWindowHandler {
 public:
  void Started(pelmorant::LayeredDisplay& display, pelmorant::LayeredPost) override { display_ = &display; }
  void Timer() override {}
  void ButtonDown(pelmorant::LayeredButton, const pelmorant::LayeredPointer&) override {}
  void ButtonUp(pelmorant::LayeredButton, const pelmorant::LayeredPointer&) override {}
  void PointerMoved(const pelmorant::LayeredPointer&) override {}
  void Wheel(std::int32_t, const pelmorant::LayeredPointer&) override {}
  void CaptureLost() override {}
  void DisplaysChanged() override {}
  void Failed(std::exception_ptr) override {}

  // The picture as the window hands it on; its owner lets it go at once.
  std::size_t Grab() {
    std::string refusal;
    const auto pixels = pelmorant::GrabScreenPicture(*display_, {0, 0, kGrabWidth, kGrabHeight}, refusal);
    return pixels ? pixels->size() : 0;
  }

 private:
  pelmorant::LayeredDisplay* display_ = nullptr;
};

// Runs `work` on the window's thread and waits for it.
template <typename Work>
void RunOn(pelmorant::LayeredWindow& window, Work work) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  window.Post([&] {
    work();
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

void BM_ScreenGrab1080pBesideFfmpeg(benchmark::State& state) {
  pelmorant::testing::PrivateXServer server(3840, 1080);
  auto handler = std::make_shared<GrabHandler>();
  pelmorant::LayeredWindowOptions options;
  options.ThreadName = "Grab bench";
  options.Title = "Grab bench";
  options.ConnectStep = "Connecting";
  options.CreateStep = "Creating";
  options.TimerPeriod = std::chrono::milliseconds(0);
  auto window = pelmorant::LayeredWindow::Open(options, handler);
  std::size_t bytes = 0;
  Clock::duration ours{};
  for (auto _ : state) {
    // Timed on the window's thread, as the window grabs there: the hand-over to it is no part of
    // the grab.
    Clock::duration grab{};
    RunOn(*window, [&] {
      const auto began = Clock::now();
      bytes = handler->Grab();
      grab = Clock::now() - began;
    });
    ours += grab;
    state.SetIterationTime(std::chrono::duration<double>(grab).count());
  }
  if (bytes != std::size_t(kGrabWidth) * kGrabHeight * 4) return state.SkipWithError("the grab failed");
  state.counters["bytes"] = double(bytes);

  // ffmpeg's grabber on the same server, without the pointer, raw frames thrown away; the
  // difference of two runs leaves its start and end out. Every frame written is one grabbed:
  // at a constant rate ffmpeg would fill the 1 ms steps a slower grab leaves with copies of the
  // last frame.
  const auto ffmpeg = [&](int frames) {
    const std::string command =
        "ffmpeg -v error -nostdin -f x11grab -framerate 1000 -draw_mouse 0 -video_size 1920x1080 -i " + server.Name() +
        " -frames:v " + std::to_string(frames) + " -fps_mode passthrough -f rawvideo -y /dev/null";
    const auto began = Clock::now();
    const int status = std::system(command.c_str());
    return status == 0 ? pelmorant::bench::SecondsSince(began) : -1.0;
  };
  const double few = ffmpeg(kFfmpegFrames / 4), many = ffmpeg(kFfmpegFrames + kFfmpegFrames / 4);
  if (few < 0 || many < 0) return state.SkipWithError("ffmpeg failed");
  const double ffmpegMs = (many - few) * 1000 / kFfmpegFrames;
  const double oursMs = std::chrono::duration<double, std::milli>(ours).count() / double(state.iterations());
  state.counters["oursMs"] = oursMs;
  state.counters["ffmpegMsAFrame"] = ffmpegMs;
  state.counters["xFfmpeg"] = oursMs / ffmpegMs;
}
BENCHMARK(BM_ScreenGrab1080pBesideFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

// From the release of a 400x300 drag for a text picture to the set's Grabbed.
void BM_ScreenInkDragReleaseToGrabbed(benchmark::State& state) {
  pelmorant::testing::PrivateXServer server(pelmorant::testing::kInkScreenWidth, pelmorant::testing::kInkScreenHeight);
  pelmorant::testing::InkDesktop desktop(state.range(0) != 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::int64_t shown = 0, grabs = 0;
  const auto note = [&](std::int64_t& count) {
    {
      std::lock_guard lock(mutex);
      ++count;
    }
    changed.notify_all();
  };
  const auto waitFor = [&](std::int64_t& count, std::int64_t atLeast) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return count >= atLeast; });
  };
  auto set = pelmorant::ScreenInkSet::Open(
      {}, pelmorant::ScreenInkSet::OnDesktop(
              {},
              [] {
                return std::vector<pelmorant::ScreenInkSet::Rect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
              },
              [&](std::int64_t) { note(shown); }));
  set->Grabbed.Subscribe([&](const pelmorant::ScreenGrab&) { note(grabs); });
  for (auto _ : state) {
    std::int64_t before = shown;
    set->Command(pelmorant::ScreenInkCommand::CaptureText);
    if (!waitFor(shown, before + 2)) return state.SkipWithError("the choosing view did not show");
    before = shown;
    desktop.MoveTo(100, 100);
    desktop.Button(1, true);
    desktop.MoveTo(500, 400);
    if (!waitFor(shown, before + 2)) return state.SkipWithError("the drag was not drawn");
    const std::int64_t grabbed = grabs;
    const auto began = Clock::now();
    desktop.Button(1, false);
    if (!waitFor(grabs, grabbed + 1)) return state.SkipWithError("nothing was grabbed");
    state.SetIterationTime(pelmorant::bench::SecondsSince(began));
  }
  set->Dispose();
}
BENCHMARK(BM_ScreenInkDragReleaseToGrabbed)
    ->ArgName("composited")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
