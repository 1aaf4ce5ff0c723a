// Screen Ink's frames beside plain cairo drawing the same paths: one move of a 1,000-point stroke
// (its damaged area redrawn and put on a private X server) beside one cairo stroke of that path
// into a picture of the monitor's size, and a whole frame beside cairo drawing every path.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <xcb/xtest.h>

#include "Pelmorant.App/ink/ScreenInkRenderer.h"
#include "Pelmorant.App/ink/ScreenInkWindow.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/SpawnedProgram.h"

namespace pelmorant::bench {
namespace {

constexpr int kHeldStrokes = 100;
constexpr int kStrokePoints = 1000;

// A drawing ink of `kHeldStrokes` ended strokes and one of `kStrokePoints` points being drawn,
// scattered over a width x height monitor.
std::unique_ptr<ScreenInk> InkWithAStrokeInProgress(int width, int height) {
  auto ink = std::make_unique<ScreenInk>();
  ink->ToggleDraw();
  unsigned seed = 12345;
  const auto next = [&](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % range);
  };
  const auto walk = [&](int points) {
    InkPoint point{next(unsigned(width)), next(unsigned(height))};
    ink->BeginStroke(point, InkColor::Red, 4);
    for (int i = 1; i < points; ++i) {
      point = {std::clamp(point.X + next(21) - 10, 0.0f, float(width - 1)),
               std::clamp(point.Y + next(21) - 10 + 0.5f, 0.0f, float(height - 1))};
      ink->ExtendStroke(point);
    }
  };
  for (int stroke = 0; stroke < kHeldStrokes; ++stroke) {
    walk(100);
    ink->EndStroke(0);
  }
  walk(kStrokePoints);
  return ink;
}

void CairoPath(cairo_t* cairo, const InkStroke& stroke) {
  for (const InkPoint& point : stroke.Points()) cairo_line_to(cairo, point.X, point.Y);
}

// Plain cairo over a picture of the monitor's size, with the pen's round ends and joins.
struct PlainCairo {
  PlainCairo(int width, int height)
      : Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), Cairo(cairo_create(Surface)) {
    cairo_set_line_cap(Cairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(Cairo, 1, 0, 0, 1);
  }
  ~PlainCairo() {
    cairo_destroy(Cairo);
    cairo_surface_destroy(Surface);
  }
  cairo_surface_t* Surface;
  cairo_t* Cairo;
};

// A 32-bit pixmap on a private X server and a picture shared with it (MIT-SHM) whose damaged
// areas are put into it, as a window's are.
struct PutTarget {
  PutTarget(int width, int height) : Server(width, height), Width(width) {
    Connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    Pixmap = xcb_generate_id(Connection);
    xcb_create_pixmap(Connection, 32, Pixmap, screen->root, std::uint16_t(width), std::uint16_t(height));
    Gc = xcb_generate_id(Connection);
    xcb_create_gc(Connection, Gc, Pixmap, 0, nullptr);
    Bytes = std::size_t(width) * height * 4;
    const int id = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
    Memory = static_cast<std::uint8_t*>(shmat(id, nullptr, 0));
    Segment = xcb_generate_id(Connection);
    std::free(xcb_request_check(Connection, xcb_shm_attach_checked(Connection, Segment, id, 1)));
    shmctl(id, IPC_RMID, nullptr);
  }
  ~PutTarget() {
    xcb_disconnect(Connection);
    shmdt(Memory);
  }
  std::span<std::uint8_t> Pixels() { return {Memory, Bytes}; }
  void Put(const CanvasArea& area) {
    xcb_shm_put_image(Connection, Pixmap, Gc, std::uint16_t(Width), std::uint16_t(Bytes / 4 / Width),
                      std::uint16_t(area.X), std::uint16_t(area.Y), std::uint16_t(area.Width),
                      std::uint16_t(area.Height), std::int16_t(area.X), std::int16_t(area.Y), 32,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, Segment, 0);
    // The server has the pixels.
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
  }
  testing::PrivateXServer Server;
  int Width;
  xcb_connection_t* Connection;
  xcb_pixmap_t Pixmap;
  xcb_gcontext_t Gc;
  std::size_t Bytes;
  std::uint8_t* Memory;
  xcb_shm_seg_t Segment;
};

void BM_ScreenInkRenderMove(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 9 / 16;
  PutTarget target(width, height);
  const std::span<std::uint8_t> pixels = target.Pixels();
  ScreenInkRenderer renderer;
  std::unique_ptr<ScreenInk> ink;
  const auto fresh = [&] {
    ink = InkWithAStrokeInProgress(width, height);
    renderer.Render(*ink, {0, 1, {}}, pixels, width, height);
  };
  fresh();
  float step = 1;
  for (auto _ : state) {
    if (ink->CurrentStroke->Points().size() > kStrokePoints + 50) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    const InkPoint last = ink->CurrentStroke->Points().back();
    step = -step;
    ink->ExtendStroke({std::clamp(last.X + 3 * step, 0.0f, float(width - 1)), last.Y});
    const CanvasArea damage = ScreenInkRenderer::LastSegmentArea(*ink->CurrentStroke, width, height);
    renderer.Render(*ink, {0, 1, {}}, pixels, width, height, damage);
    target.Put(damage);
  }
}
BENCHMARK(BM_ScreenInkRenderMove)->ArgName("width")->Arg(1920)->Arg(3840)->Unit(benchmark::kMicrosecond);

// The anchor of a move: cairo stroking the 1,000-point path once into a picture of that size.
void BM_ScreenInkCairoStroke(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 9 / 16;
  const std::unique_ptr<ScreenInk> ink = InkWithAStrokeInProgress(width, height);
  PlainCairo plain(width, height);
  cairo_set_line_width(plain.Cairo, 4);
  for (auto _ : state) {
    CairoPath(plain.Cairo, *ink->CurrentStroke);
    cairo_stroke(plain.Cairo);
  }
}
BENCHMARK(BM_ScreenInkCairoStroke)->ArgName("width")->Arg(1920)->Arg(3840)->Unit(benchmark::kMicrosecond);

void BM_ScreenInkRenderFullFrame(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 9 / 16;
  const std::unique_ptr<ScreenInk> ink = InkWithAStrokeInProgress(width, height);
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  ScreenInkRenderer renderer;
  for (auto _ : state) renderer.Render(*ink, {0, 1, {}}, pixels, width, height);
}
BENCHMARK(BM_ScreenInkRenderFullFrame)->ArgName("width")->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);

// The anchor of a whole frame: cairo clearing the picture and stroking every path.
void BM_ScreenInkCairoAllPaths(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 9 / 16;
  const std::unique_ptr<ScreenInk> ink = InkWithAStrokeInProgress(width, height);
  PlainCairo plain(width, height);
  cairo_t* cairo = plain.Cairo;
  for (auto _ : state) {
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cairo, 0, 0, 0, 1.0 / 255);
    cairo_paint(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cairo, 1, 0, 0, 1);
    for (const auto& stroke : ink->Strokes) {
      cairo_new_path(cairo);
      CairoPath(cairo, *stroke);
      cairo_set_line_width(cairo, stroke->Width());
      cairo_stroke(cairo);
    }
    cairo_surface_flush(plain.Surface);
  }
}
BENCHMARK(BM_ScreenInkCairoAllPaths)->ArgName("width")->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);

// From an XTest pointer move while drawing to the frame that shows it put on the screen, on a
// private X server of 1920x1080, without (0) and with (1) xcompmgr: the median and 99th
// percentile in microseconds.
void BM_ScreenInkMoveToPutLatency(benchmark::State& state) {
  testing::PrivateXServer server(1920, 1080);
  std::unique_ptr<testing::SpawnedProgram> compositor;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const auto sync = [&] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
  if (state.range(0) == 1) {
    compositor = std::make_unique<testing::SpawnedProgram>("/usr/bin/xcompmgr", std::vector<std::string>{});
    // The compositor owns its selection once it runs.
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    for (;;) {
      auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
      const bool owned = owner && owner->owner != XCB_NONE;
      std::free(owner);
      if (owned) break;
      sync();
    }
    std::free(atom);
  }
  std::mutex mutex;
  std::condition_variable drawn;
  std::int64_t frames = 0;
  ScreenInkWindow::Services services;
  services.Drawn = [&](std::int64_t count) {
    {
      std::lock_guard lock(mutex);
      frames = count;
    }
    drawn.notify_all();
  };
  auto ink = ScreenInkWindow::Open({}, 960, 540, services);
  const auto waitFrames = [&](std::int64_t count) {
    std::unique_lock lock(mutex);
    drawn.wait(lock, [&] { return frames >= count; });
    return frames;
  };
  ink->Command(ScreenInkCommand::Draw);
  std::int64_t seen = waitFrames(1);
  const auto move = [&](int x, int y) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
    xcb_flush(c);
  };
  move(200, 500);
  sync();
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
  sync();
  seen = waitFrames(seen + 1);
  std::vector<double> latencies;
  int x = 200;
  for (auto _ : state) {
    x = x >= 1700 ? 200 : x + 3;
    const auto began = std::chrono::steady_clock::now();
    move(x, 500 + (x % 7));
    seen = waitFrames(seen + 1);
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
  }
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
  sync();
  ink.reset();
  xcb_disconnect(c);
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
}
BENCHMARK(BM_ScreenInkMoveToPutLatency)->ArgName("composited")->Arg(0)->Arg(1)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
