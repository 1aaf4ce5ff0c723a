// The photo canvas on the 4000 x 3000 astronaut photo in a 1200 x 800 viewer, offscreen with the
// software renderer, each step ending in a grabbed frame: a zoom step at 8x and a 40-pixel pan
// beside a bare image-node item of the same texture and geometry, and the render after an edit
// beside PhotoRender::Render of the same state at the same size. The resident memory at the fit
// and at 8x is printed with the zoom step, and a frame with nothing changed shows what a grab of
// the canvas's stage costs by itself. A 1000-move pen drag at the fit, each move from its event
// to the grabbed frame, goes beside appending the same points to a bare shape's polyline in the
// same window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/controls/PhotoBitmap.h"
#include "Pelmorant.App/controls/PhotoBitmapItem.h"
#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/RegisterWindows.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "bench/AstronautPhoto.h"
#include "bench/BenchUtil.h"
#include "bench/OffscreenApplication.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ThreadPool.h"
#include "model/photo/PhotoRender.h"
#include "support/ManualTimeProvider.h"
#include "support/MemoryClipboard.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

constexpr double kCanvasViewerWidth = 1200, kCanvasViewerHeight = 800;

void CanvasEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

// The astronaut photo as a PNG file of 4000 x 3000, made once by the ffmpeg program.
const std::filesystem::path& CanvasPhotoFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path png = bench::MediaFolder() / "astronaut-4000x3000.png";
    bench::RunFfmpeg("-i " + bench::Quote(std::filesystem::path(PELMORANT_SHARED_FILES) / "pictures/astronaut.png") +
                     " -vf scale=4000:3000 " + bench::Quote(png));
    return png;
  }();
  return path;
}

// The canvas with the photo open, its viewer 1200 x 800. Frames are grabbed of the canvas's
// stage alone (the viewer with the picture, its overlays and the overview) in a window of its
// own: the strip, the zoom row and the tool bar around it, which zooming, panning and drawing do
// not change, would otherwise be drawn again by every grab of the whole window.
struct CanvasScene {
  CanvasScene() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    RegisterBindings(engine, [](const std::string&) {});
    RegisterWindows();
    RegisterControls(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelmorant/Windows/photo/PhotoView.qml")));
    root.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"view", QVariant::fromValue<QObject*>(&view)}})));
    if (!root) throw std::runtime_error(component.errorString().toStdString());
    root->setParentItem(outer.contentItem());
    outer.resize(1400, 1100);
    root->setSize(QSizeF(1400, 1100));
    outer.show();
    view.SetRoot(root.get());
    QQuickItem* stage = view.Element("Stage");
    stage->setParentItem(window.contentItem());
    stage->setPosition(QPointF());
    stage->setSize(QSizeF(kCanvasViewerWidth, kCanvasViewerHeight));
    window.resize(static_cast<int>(kCanvasViewerWidth), static_cast<int>(kCanvasViewerHeight));
    window.show();
    outer.hide();
    view.Attach(photo, nullptr);
    photo->OpenFileAsync(CanvasPhotoFile());
    Until([this] { return photo->HasPicture(); });
    Settle();
    if (view.Element("Viewer")->width() != kCanvasViewerWidth) throw std::runtime_error("The viewer is not 1200 wide.");
  }

  template <typename Done>
  static void Until(Done done) {
    while (!done()) CanvasEvents();
  }
  // The render done and a frame drawn.
  void Settle() {
    for (int i = 0; i < 3; ++i) CanvasEvents();
    Until([this] { return !view.IsRendering(); });
    window.grabWindow();
  }

  std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(4, "photo canvas bench");
  std::shared_ptr<QtDispatcher> ui = std::make_shared<QtDispatcher>();
  testing::MemoryClipboard clipboard;
  std::shared_ptr<PhotoImagingService> imaging = std::make_shared<PhotoImagingService>(*pool, *ui, clipboard);
  std::shared_ptr<PhotoViewModel> photo = PhotoViewModel::Create(
      imaging, [] { return std::optional<std::string>(); }, std::make_shared<testing::ManualTimeProvider>(), ui, pool);
  QQmlEngine engine;
  // The whole canvas, hidden once its stage moved to the window of its own.
  QQuickWindow outer;
  QQuickWindow window;
  PhotoView view;
  std::unique_ptr<QQuickItem> root;
};

CanvasScene& Canvas() {
  bench::OffscreenApplication();
  static CanvasScene* scene = new CanvasScene();
  return *scene;
}

// A bare item over an image node of the same image, in a window of the viewer's size.
class BareImageItem final : public QQuickItem {
 public:
  explicit BareImageItem(QImage image) : image_(std::move(image)) { setFlag(ItemHasContents, true); }

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
      node = window()->createImageNode();
      node->setOwnsTexture(true);
      node->setTexture(window()->createTextureFromImage(image_));
      node->setFiltering(QSGTexture::Linear);
    }
    node->setRect(boundingRect());
    return node;
  }

 private:
  QImage image_;
};

struct BareScene {
  explicit BareScene(const QImage& image) : item(image) {
    window.resize(static_cast<int>(kCanvasViewerWidth), static_cast<int>(kCanvasViewerHeight));
    item.setParentItem(window.contentItem());
    window.show();
    for (int i = 0; i < 3; ++i) CanvasEvents();
  }
  // The picture at the scale with the viewer's offsets, as the canvas lays it out.
  void Place(double scale, QPointF offsets) {
    item.setPosition(QPointF(PhotoView::kMargin, PhotoView::kMargin) - offsets);
    item.setSize(QSizeF(4000 * scale, 3000 * scale));
  }
  QQuickWindow window;
  BareImageItem item;
};

BareScene& Bare() {
  CanvasScene& canvas = Canvas();
  static BareScene* scene =
      new BareScene(qobject_cast<PhotoBitmapItem*>(canvas.view.Element("PictureImage"))->Picture());
  return *scene;
}

void BM_PhotoCanvasZoomStepAt8x(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToFit();
  canvas.Settle();
  const double fitResident = static_cast<double>(bench::StatusBytes("VmRSS:"));
  canvas.photo->ZoomToPercentValue(800);
  canvas.Settle();
  const double zoomedResident = static_cast<double>(bench::StatusBytes("VmRSS:"));
  bool out = true;
  for (auto _ : state) {
    if (out) {
      canvas.view.OnZoomOutClick();
    } else {
      canvas.view.OnZoomInClick();
    }
    out = !out;
    canvas.Settle();
  }
  state.counters["ResidentAtFitMB"] = fitResident / 1e6;
  state.counters["ResidentAt8xMB"] = zoomedResident / 1e6;
}
BENCHMARK(BM_PhotoCanvasZoomStepAt8x)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareImageZoomStepAt8x(benchmark::State& state) {
  BareScene& bare = Bare();
  const QPointF offsets = Canvas().view.Offsets();
  bool out = true;
  for (auto _ : state) {
    bare.Place(out ? 6 : 8, offsets);
    out = !out;
    bare.window.grabWindow();
  }
}
BENCHMARK(BM_BareImageZoomStepAt8x)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the canvas at 8x with nothing changed: what a grab of the stage costs by itself.
void BM_PhotoCanvasStillFrameAt8x(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToPercentValue(800);
  canvas.Settle();
  for (auto _ : state) canvas.Settle();
}
BENCHMARK(BM_PhotoCanvasStillFrameAt8x)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoCanvasPan40(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToPercentValue(800);
  canvas.Settle();
  canvas.view.ScrollTo(4000, 3000);
  canvas.Settle();
  double step = 40;
  for (auto _ : state) {
    const QPointF at = canvas.view.Offsets();
    canvas.view.ScrollTo(at.x() + step, at.y());
    step = -step;
    canvas.Settle();
  }
}
BENCHMARK(BM_PhotoCanvasPan40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareImagePan40(benchmark::State& state) {
  BareScene& bare = Bare();
  QPointF offsets(4000, 3000);
  double step = 40;
  for (auto _ : state) {
    offsets.rx() += step;
    step = -step;
    bare.Place(8, offsets);
    bare.window.grabWindow();
  }
}
BENCHMARK(BM_BareImagePan40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoCanvasRenderAfterEdit(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToFit();
  canvas.Settle();
  bool right = true;
  for (auto _ : state) {
    if (right) {
      canvas.photo->RotateRight();
    } else {
      canvas.photo->RotateLeft();
    }
    right = !right;
    CanvasScene::Until([&] { return !canvas.view.IsRendering(); });
  }
}
BENCHMARK(BM_PhotoCanvasRenderAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoRenderAlone(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToFit();
  canvas.Settle();
  const PhotoStatePtr shown = canvas.photo->Current();
  const PhotoSize size = shown->Frame.CanvasSize();
  const PixelSize at = PhotoRender::ShownSize(size.Width, size.Height, canvas.view.Scale(), 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        PhotoRender::Render(*shown, PhotoRect{0, 0, size.Width, size.Height}, at.Width, at.Height, 2, true));
  }
}
BENCHMARK(BM_PhotoRenderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A pen drag ----

constexpr int kCanvasDragMoves = 1000;

// The drag's n-th point in the picture's input layer: a zig-zag across the fitted picture.
QPointF CanvasDragPoint(int n) { return {40 + (n % 200) * 3.0, 40 + (n / 200) * 60 + (n % 2) * 5.0}; }

void CanvasMouse(QQuickWindow& window, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &event);
}

// The median and the 99th percentile of the moves' times, in milliseconds.
void ReportCanvasMoves(benchmark::State& state, std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  state.counters["MoveMedianMs"] = times[times.size() / 2];
  state.counters["Move99thMs"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

// One iteration: a whole drag of 1000 moves, each timed from sending its event to the grabbed frame.
void BM_PhotoCanvasPenDragMove(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToFit();
  canvas.Settle();
  canvas.photo->SetTool(PhotoTool::Pen);
  QQuickItem* layer = canvas.view.Element("CropLayer");
  std::vector<double> times;
  for (auto _ : state) {
    CanvasMouse(canvas.window, QEvent::MouseButtonPress, layer->mapToScene(CanvasDragPoint(0)), Qt::LeftButton);
    for (int n = 1; n <= kCanvasDragMoves; ++n) {
      const auto start = std::chrono::steady_clock::now();
      CanvasMouse(canvas.window, QEvent::MouseMove, layer->mapToScene(CanvasDragPoint(n)), Qt::LeftButton);
      canvas.window.grabWindow();
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.PauseTiming();
    // The stroke is taken back, so that every drag starts on the same picture.
    CanvasMouse(canvas.window, QEvent::MouseButtonRelease, layer->mapToScene(CanvasDragPoint(kCanvasDragMoves)),
                Qt::NoButton);
    canvas.photo->Undo();
    canvas.Settle();
    state.ResumeTiming();
  }
  canvas.photo->SetTool(PhotoTool::None);
  ReportCanvasMoves(state, times);
}
BENCHMARK(BM_PhotoCanvasPenDragMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same points appended to a bare shape's polyline over the canvas's window, each grabbed.
void BM_BareShapesPolylineAppend(benchmark::State& state) {
  CanvasScene& canvas = Canvas();
  canvas.photo->ZoomToFit();
  canvas.Settle();
  QQmlComponent component(&canvas.engine);
  component.setData(
      "import QtQuick\nimport QtQuick.Shapes\nShape { property var points: []\n"
      "ShapePath { strokeColor: 'red'; strokeWidth: 4; fillColor: 'transparent'; capStyle: ShapePath.RoundCap\n"
      "joinStyle: ShapePath.RoundJoin\nPathPolyline { path: points } } }",
      QUrl());
  std::unique_ptr<QQuickItem> shape(qobject_cast<QQuickItem*>(component.create()));
  if (!shape) throw std::runtime_error(component.errorString().toStdString());
  QQuickItem* layer = canvas.view.Element("CropLayer");
  shape->setParentItem(layer);
  std::vector<double> times;
  for (auto _ : state) {
    QVariantList points{CanvasDragPoint(0)};
    for (int n = 1; n <= kCanvasDragMoves; ++n) {
      const auto start = std::chrono::steady_clock::now();
      points.push_back(CanvasDragPoint(n));
      shape->setProperty("points", points);
      canvas.window.grabWindow();
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  ReportCanvasMoves(state, times);
}
BENCHMARK(BM_BareShapesPolylineAppend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace pelmorant
