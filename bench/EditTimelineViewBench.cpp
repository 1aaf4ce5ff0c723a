// The timeline canvas with 300 Segments on 6 Tracks, 60 of them with thumbnails, offscreen with
// the software renderer: a redraw and paint of the canvas beside one fillRect of its picture, and
// the frame of the timeline's own stage after a playhead move and after a drag step beside a frame
// after a full redraw, each frame either grabbed or only drawn into the window.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/EditTimelineView.h"
#include "bench/BenchUtil.h"
#include "bench/BenchWindow.h"
#include "model/edit/ProjectFiles.h"
#include "model/time/Ticks.h"

namespace pelmorant::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kViewBenchWidth = 1600;
constexpr int kViewBenchHeight = 400;
constexpr int kViewBenchVideoTracks = 4;
constexpr int kViewBenchAudioTracks = 2;
constexpr int kViewBenchSegmentsPerTrack = 50;
constexpr int kViewBenchThumbnails = 60;

TimeSpan ViewBenchSeconds(double seconds) { return TimeSpan(std::llround(seconds * double(kTicksPerSecond))); }

BindBytes ViewBenchThumbnail(int index) {
  QImage image(96, 54, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(index * 6 % 360, 160, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

std::string ViewBenchSegmentId(int track, int segment) {
  return "t" + std::to_string(track) + "s" + std::to_string(segment);
}

// 300 Segments on 6 Tracks (4 video, 2 audio), 0.19 s every 0.2 s over 10 s, each of its own
// footage; every fourth Segment of a video Track linked to the one beside it on an audio Track.
Project ViewBenchProject() {
  Project project{.Id = ProjectFiles::NewId(), .Name = "Bench"};
  std::vector<Footage> footage;
  for (int s = 0; s < kViewBenchSegmentsPerTrack; ++s) {
    footage.push_back({.Id = "f" + std::to_string(s),
                       .Path = "/bench/Footage " + std::to_string(s) + ".mp4",
                       .Length = ViewBenchSeconds(600),
                       .Width = 1920,
                       .Height = 1080,
                       .HasSound = true});
  }
  std::vector<Track> tracks;
  std::vector<Segment> segments;
  std::vector<Link> links;
  for (int t = 0; t < kViewBenchVideoTracks + kViewBenchAudioTracks; ++t) {
    tracks.push_back({"t" + std::to_string(t), t < kViewBenchVideoTracks ? TrackKind::Video : TrackKind::Audio});
    for (int s = 0; s < kViewBenchSegmentsPerTrack; ++s) {
      segments.push_back({.Id = ViewBenchSegmentId(t, s),
                          .FootageId = "f" + std::to_string(s),
                          .TrackId = tracks.back().Id,
                          .Start = ViewBenchSeconds(0.2 * s),
                          .Length = ViewBenchSeconds(0.19)});
    }
  }
  for (int t = 0; t < kViewBenchVideoTracks; ++t) {
    for (int s = t / kViewBenchAudioTracks; s < kViewBenchSegmentsPerTrack; s += 4) {
      const int audio = kViewBenchVideoTracks + t % kViewBenchAudioTracks;
      links.push_back({std::make_shared<const std::vector<std::string>>(
          std::vector<std::string>{ViewBenchSegmentId(t, s), ViewBenchSegmentId(audio, s)})});
    }
  }
  project.Footage = std::make_shared<const std::vector<Footage>>(std::move(footage));
  project.Tracks = std::make_shared<const std::vector<Track>>(std::move(tracks));
  project.Segments = std::make_shared<const std::vector<Segment>>(std::move(segments));
  project.Links = std::make_shared<const std::vector<Link>>(std::move(links));
  return project;
}

// The view model's rows with thumbnails on the first 60 video Segments (the bench has no engine
// to read them from the footage).
std::vector<std::shared_ptr<EditTrackItem>> WithThumbnails(const std::vector<std::shared_ptr<EditTrackItem>>& rows) {
  std::vector<std::shared_ptr<EditTrackItem>> shown;
  int thumbnails = 0;
  for (const auto& row : rows) {
    auto copy = std::make_shared<EditTrackItem>(*row);
    std::vector<EditSegmentItem> segments = *row->Segments;
    for (EditSegmentItem& segment : segments) {
      if (row->Kind == TrackKind::Video && thumbnails < kViewBenchThumbnails) {
        segment.Thumbnail = ViewBenchThumbnail(thumbnails++);
      }
    }
    copy->Segments = std::make_shared<const std::vector<EditSegmentItem>>(std::move(segments));
    shown.push_back(std::move(copy));
  }
  return shown;
}

// How a frame ends: grabbed (drawn, then read back as a picture) or drawn into the window only, as
// the software renderer shows it: what changed drawn again, with nothing read back.
enum class ViewBenchFrame { Grabbed, Drawn };

// The main window on the Video tab with the bench's project open, its timeline moved into a
// window of its own of 1600 x 400: frames are of the timeline's stage alone (the canvas, the
// playhead and ghosts, the rows' buttons and the strip), as the rest of the window, which neither
// a playhead move nor a drag changes, would otherwise be drawn again by every grab.
struct ViewBenchScene {
  ViewBenchScene() {
    MainWindow& main = Setup.ShowWindow("Video");
    if (!Setup.Vm->OpenProject()) throw std::runtime_error("The bench's project is not open.");
    View = qobject_cast<EditTimelineView*>(main.Element(QStringLiteral("EditTimelineView")));
    QQuickItem* timeline = main.Element(QStringLiteral("EditTimeline"));
    // Hidden and settled first, so that its page's layout no longer places the timeline.
    main.Window().hide();
    Settle();
    Stage = std::make_unique<QQuickWindow>();
    timeline->setParentItem(Stage->contentItem());
    timeline->setPosition(QPointF());
    timeline->setSize(QSizeF(kViewBenchWidth, kViewBenchHeight));
    Stage->resize(kViewBenchWidth, kViewBenchHeight);
    Stage->show();
    Settle();
    Frame();
    if (View->width() != kViewBenchWidth) throw std::runtime_error("The timeline is not 1600 wide.");
  }
  // The rows again, with the thumbnails, after the selection refilled them.
  void ShowThumbnails() const {
    Setup.Vm->EditTracks()->Reset(WithThumbnails(Setup.Vm->EditTracks()->Items()));
    Settle();
    Frame();
  }
  // What waits in the event loop, outside the timed steps: the bench engine's camera pictures for
  // the hidden main window would otherwise land in any step.
  static void Settle() { QCoreApplication::processEvents(); }
  // The stage's next frame.
  void Frame(ViewBenchFrame frame = ViewBenchFrame::Grabbed) const {
    if (frame == ViewBenchFrame::Grabbed) {
      benchmark::DoNotOptimize(Stage->grabWindow());
    } else {
      // What the window's update request does: the scene synchronised and drawn into the window.
      QEvent request(QEvent::UpdateRequest);
      QCoreApplication::sendEvent(Stage.get(), &request);
    }
  }

  // Made first and gone last: the main window's markup deletes the timeline it lends the stage.
  std::unique_ptr<QQuickWindow> Stage;
  BenchWindowSetup Setup{[this](MainViewModel&) { SaveProject(Setup.Folder.Path()); }};
  EditTimelineView* View = nullptr;

 private:
  static void SaveProject(const std::filesystem::path& folder) {
    if (!ProjectFiles::Save(folder / "Projects", ViewBenchProject()).Ok()) {
      throw std::runtime_error("The bench's project was not saved.");
    }
  }
};

// One redraw and paint of the canvas into a 1600 x 400 picture, beside one fillRect of the picture.
void BM_EditTimelineViewRedraw(benchmark::State& state) {
  ViewBenchScene scene;
  scene.ShowThumbnails();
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
    paints += SecondsSince(paintStart);
    const Clock::time_point fillStart = Clock::now();
    {
      QPainter painter(&canvas);
      painter.fillRect(canvas.rect(), QColor(0xEE, 0xF0, 0xF5));
    }
    fills += SecondsSince(fillStart);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["xFillRect"] = paints / fills;
  state.counters["blocks"] = double(scene.View->Layout().Blocks.size());
  state.counters["thumbnails"] = double(scene.View->Pictures().ThumbnailCount());
}
BENCHMARK(BM_EditTimelineViewRedraw)->Unit(benchmark::kMillisecond)->Iterations(30);

// The stage's frame after a playhead move, and after a drag step of a linked Segment (the move
// event, the view model's target, the ghosts), against a frame after a full redraw. The drag
// holds from before the first iteration; every step lands elsewhere. "canvasPaints" counts the
// canvas's paints an iteration: one, the full redraw's. "seekMs" is the view model's seek alone
// (its notices reach every binding of the main window, which is hidden); "playheadFrameXRedraw"
// is the playhead step without it.
void BM_EditTimelineViewFrames(benchmark::State& state, ViewBenchFrame frame) {
  ViewBenchScene scene;
  MainViewModel& vm = *scene.Setup.Vm;
  QQuickWindow& window = *scene.Stage;
  const auto mouse = [&](QEvent::Type type, double x, double y, Qt::MouseButtons held) {
    const QPointF at = scene.View->mapToScene(QPointF(x, y));
    QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
  };
  // The first linked Segment on the top row, pressed in its middle and dragged.
  const std::vector<TimelineBlock>& blocks = scene.View->Layout().Blocks;
  const auto linked =
      std::find_if(blocks.begin(), blocks.end(), [](const TimelineBlock& block) { return block.Segment->IsLinked; });
  if (linked == blocks.end()) {
    state.SkipWithError("No linked Segment is drawn.");
    return;
  }
  const double pressX = linked->Box.Left + linked->Box.Width / 2;
  const double pressY = linked->Box.Top + linked->Box.Height / 2;
  mouse(QEvent::MouseButtonPress, pressX, pressY, Qt::LeftButton);
  mouse(QEvent::MouseMove, pressX + 10, pressY, Qt::LeftButton);
  scene.ShowThumbnails();
  if (scene.View->Ghosts().size() != 2) {
    state.SkipWithError("The drag shows no ghosts for the Segment and its sound.");
    return;
  }
  double redraws = 0;
  double playheads = 0;
  double drags = 0;
  double seeks = 0;
  int steps = 0;
  const int paintsBefore = scene.View->PaintCount();
  for (auto _ : state) {
    scene.Settle();
    Clock::time_point start = Clock::now();
    scene.View->Redraw();
    scene.Frame(frame);
    redraws += SecondsSince(start);

    scene.Settle();
    start = Clock::now();
    vm.SeekEditPreview(ViewBenchSeconds(0.1 * (steps % 90)));
    seeks += SecondsSince(start);
    scene.Frame(frame);
    playheads += SecondsSince(start);

    scene.Settle();
    start = Clock::now();
    mouse(QEvent::MouseMove, pressX + 14 + steps % 40, pressY + (steps % 2) * 2, Qt::LeftButton);
    scene.Frame(frame);
    drags += SecondsSince(start);
    ++steps;
  }
  state.counters["playheadXRedraw"] = playheads / redraws;
  state.counters["playheadFrameXRedraw"] = (playheads - seeks) / redraws;
  state.counters["dragStepXRedraw"] = drags / redraws;
  state.counters["redrawFrameMs"] = redraws / double(steps) * 1000;
  state.counters["seekMs"] = seeks / double(steps) * 1000;
  state.counters["canvasPaints"] = double(scene.View->PaintCount() - paintsBefore) / double(steps);
  state.counters["ghosts"] = double(scene.View->Ghosts().size());
  state.counters["thumbnails"] = double(scene.View->Pictures().ThumbnailCount());
  scene.View->ungrabMouse();
  mouse(QEvent::MouseButtonRelease, pressX, pressY, Qt::NoButton);
}
BENCHMARK_CAPTURE(BM_EditTimelineViewFrames, grabbed, ViewBenchFrame::Grabbed)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_EditTimelineViewFrames, drawn, ViewBenchFrame::Drawn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
}  // namespace pelmorant::bench
