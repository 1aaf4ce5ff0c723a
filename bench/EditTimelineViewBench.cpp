#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/EditTimelineView.h"
#include "bench/BenchWindow.h"
#include "model/time/Ticks.h"

namespace pelmorant::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kViewBenchWidth = 1600;
constexpr int kViewBenchHeight = 400;
constexpr int kViewBenchTracks = 6;
constexpr int kViewBenchSegmentsPerTrack = 50;
constexpr int kViewBenchThumbnails = 60;

TimeSpan ViewBenchSeconds(double seconds) { return TimeSpan(std::llround(seconds * double(kTicksPerSecond))); }

double ViewBenchSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

BindBytes ViewBenchThumbnail(int index) {
  QImage image(96, 54, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(index * 6 % 360, 160, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// 300 Segments on 6 Tracks (4 video, 2 audio) over the 10 s the timeline shows without a project,
// the first 60 video Segments with thumbnails, every fourth linked, every ninth selected.
std::vector<std::shared_ptr<EditTrackItem>> ViewBenchTracks() {
  std::vector<std::shared_ptr<EditTrackItem>> tracks;
  int thumbnails = 0;
  for (int t = 0; t < kViewBenchTracks; ++t) {
    auto track = std::make_shared<EditTrackItem>();
    track->Id = "t" + std::to_string(t);
    track->Kind = t < 4 ? TrackKind::Video : TrackKind::Audio;
    track->Name = (t < 4 ? "Video " : "Audio ") + std::to_string(t + 1);
    std::vector<EditSegmentItem> segments;
    for (int s = 0; s < kViewBenchSegmentsPerTrack; ++s) {
      EditSegmentItem segment;
      segment.Id = track->Id + "s" + std::to_string(s);
      segment.Name = "Footage " + std::to_string(s) + ".mp4";
      segment.TrackName = track->Name;
      segment.Start = ViewBenchSeconds(0.2 * s);
      segment.Length = ViewBenchSeconds(0.19);
      segment.IsLinked = s % 4 == 0;
      segment.IsSelected = s % 9 == 0;
      if (track->Kind == TrackKind::Video && thumbnails < kViewBenchThumbnails) {
        segment.Thumbnail = ViewBenchThumbnail(thumbnails++);
      }
      segments.push_back(std::move(segment));
    }
    track->Segments = std::make_shared<const std::vector<EditSegmentItem>>(std::move(segments));
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// The main window on the Video tab with the timeline 1600 x 400 holding the bench's rows.
struct ViewBenchScene {
  ViewBenchScene() {
    MainWindow& window = Setup.ShowWindow("Video");
    window.Window().resize(kViewBenchWidth + 400, kViewBenchHeight + 400);
    Setup.Vm->EditTracks()->Reset(ViewBenchTracks());
    View = qobject_cast<EditTimelineView*>(window.Element(QStringLiteral("EditTimelineView")));
    View->parentItem()->parentItem()->setHeight(kViewBenchHeight);
    View->setWidth(kViewBenchWidth);
    Frame();
  }
  // Renders the window's next frame as the software renderer does.
  void Frame() const {
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(Setup.Window->Window().grabWindow());
  }

  BenchWindowSetup Setup;
  EditTimelineView* View = nullptr;
};

// One redraw and paint of the canvas into a 1600 x 400 picture, beside one fillRect of the picture.
void BM_EditTimelineViewRedraw(benchmark::State& state) {
  ViewBenchScene scene;
  QImage canvas(kViewBenchWidth, kViewBenchHeight, QImage::Format_ARGB32_Premultiplied);
  double fills = 0;
  double paints = 0;
  for (auto _ : state) {
    canvas.fill(Qt::transparent);
    const Clock::time_point paintStart = Clock::now();
    {
      QPainter painter(&canvas);
      scene.View->Redraw();
      scene.View->paint(&painter);
    }
    paints += ViewBenchSince(paintStart);
    const Clock::time_point fillStart = Clock::now();
    {
      QPainter painter(&canvas);
      painter.fillRect(canvas.rect(), QColor(0xEE, 0xF0, 0xF5));
    }
    fills += ViewBenchSince(fillStart);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["xFillRect"] = paints / fills;
  state.counters["blocks"] = double(scene.View->Layout().Blocks.size());
}
BENCHMARK(BM_EditTimelineViewRedraw)->Unit(benchmark::kMillisecond)->Iterations(30);

// The window's frame after a playhead move, and after a drag step (the move event, the view
// model's target, the ghosts), against a frame after a full redraw of the canvas.
void BM_EditTimelineViewFrames(benchmark::State& state) {
  ViewBenchScene scene;
  MainViewModel& vm = *scene.Setup.Vm;
  QQuickWindow& window = scene.Setup.Window->Window();
  const auto mouse = [&](QEvent::Type type, double x, double y, Qt::MouseButtons held) {
    const QPointF at = scene.View->mapToScene(QPointF(x, y));
    QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
  };
  double redraws = 0;
  double playheads = 0;
  double drags = 0;
  int step = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    scene.View->Redraw();
    scene.Frame();
    redraws += ViewBenchSince(start);

    start = Clock::now();
    vm.SeekEditPreview(ViewBenchSeconds(0.1 * (step % 90)));
    scene.Frame();
    playheads += ViewBenchSince(start);

    mouse(QEvent::MouseButtonPress, 96 + 30 * 4 + 10, 40, Qt::LeftButton);
    mouse(QEvent::MouseMove, 96 + 30 * 4 + 20, 40, Qt::LeftButton);
    start = Clock::now();
    mouse(QEvent::MouseMove, 96 + 30 * 4 + 24 + step % 20, 40, Qt::LeftButton);
    scene.Frame();
    drags += ViewBenchSince(start);
    scene.View->ungrabMouse();
    mouse(QEvent::MouseButtonRelease, 96 + 30 * 4 + 24, 40, Qt::NoButton);
    ++step;
  }
  state.counters["playheadXRedraw"] = playheads / redraws;
  state.counters["dragStepXRedraw"] = drags / redraws;
  state.counters["redrawFrameMs"] = redraws / double(state.iterations()) * 1000;
}
BENCHMARK(BM_EditTimelineViewFrames)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace pelmorant::bench
