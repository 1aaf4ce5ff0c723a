// The guest stage's paint of a busy scene beside plain QPainter drawing the same polylines into a
// picture of the stage's size: 11 authors, each with 100 strokes of 100 points, at 960x540.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Pelmorant.App/windows/GuestStageItem.h"
#include "bench/OffscreenApplication.h"

namespace pelmorant::bench {
namespace {

constexpr int kStageWidth = 960;
constexpr int kStageHeight = 540;
constexpr int kAuthors = 11;
constexpr int kStrokesPerAuthor = 100;
// Together 1,100 strokes and 110,000 points a paint.
constexpr int kPointsPerStroke = 100;

// Random walks in picture fractions, one colour per author, widths 2 to 20.
GuestScene BusyGuestScene() {
  // The fixed seed gives both benchmarks the same strokes, without which their times could not be
  // compared.
  unsigned seed = 2024;
  const auto next = [&](unsigned range) {
    // Unsigned arithmetic wraps by definition. The shift drops the lowest bits, which repeat after
    // very few steps in a generator of this kind.
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % range);
  };
  std::vector<SeenStroke> strokes;
  for (int author = 0; author < kAuthors; ++author) {
    // The product is taken before the mask. From the fifth author on it exceeds 24 bits, and the
    // mask keeps the overflow out of the opaque alpha byte.
    const std::uint32_t argb = 0xFF000000u | (0x3A5F0Bu * static_cast<std::uint32_t>(author + 1) & 0xFFFFFFu);
    for (int s = 0; s < kStrokesPerAuthor; ++s) {
      std::vector<InkPoint> points;
      InkPoint point{next(1000) / 1000, next(1000) / 1000};
      for (int i = 0; i < kPointsPerStroke; ++i) {
        // A step is at most 10/2000 of the width (4.8 pixels of 960) and 10/1200 of the height
        // (4.5 pixels of 540). The clamp holds a walk that reaches an edge inside the picture.
        point = {std::clamp(point.X + (next(21) - 10) / 2000, 0.0f, 1.0f),
                 std::clamp(point.Y + (next(21) - 10) / 1200, 0.0f, 1.0f)};
        points.push_back(point);
      }
      strokes.push_back({argb, 2 + next(19), 1, std::make_shared<const std::vector<InkPoint>>(std::move(points))});
    }
  }
  GuestScene scene;
  scene.Strokes = std::make_shared<const std::vector<SeenStroke>>(std::move(strokes));
  return scene;
}

void BM_GuestStagePaint(benchmark::State& state) {
  OffscreenApplication();
  GuestStageItem stage;
  stage.setSize({kStageWidth, kStageHeight});
  stage.SetScene(BusyGuestScene(), GuestStageItem::kDefaultUnit);
  QImage picture(kStageWidth, kStageHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Clearing is part of the measured time here and in the plain benchmark alike, so it does not
    // favour either.
    picture.fill(Qt::transparent);
    // Declared inside the loop so that its destructor ends the painting before the next pass fills
    // the picture.
    QPainter painter(&picture);
    stage.paint(&painter);
  }
}
BENCHMARK(BM_GuestStagePaint)->Unit(benchmark::kMillisecond);

// The anchor: the same strokes as ready-made polylines with the same pens.
void BM_GuestStagePlainPolylines(benchmark::State& state) {
  OffscreenApplication();
  const GuestScene scene = BusyGuestScene();
  struct Line {
    QPen Pen;
    std::vector<QPointF> Points;
  };
  // Pens and pixel points are prepared before the timed loop, which leaves only clearing and
  // drawing to measure.
  std::vector<Line> lines;
  const double unit = GuestStageItem::kDefaultUnit * kStageWidth;
  for (const SeenStroke& stroke : *scene.Strokes) {
    // Stroke widths count in units of a fraction of the stage's width; the lower bound keeps thin
    // strokes at one pixel.
    QPen pen(QColor::fromRgba(stroke.Argb), std::max(1.0, unit * stroke.Width), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    std::vector<QPointF> points;
    for (const InkPoint& point : *stroke.Points) points.emplace_back(point.X * kStageWidth, point.Y * kStageHeight);
    lines.push_back({pen, std::move(points)});
  }
  QImage picture(kStageWidth, kStageHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Render hints belong to the painter, and each pass makes a new one, so this has to be set
    // again every time.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Line& line : lines) {
      painter.setPen(line.Pen);
      painter.drawPolyline(line.Points.data(), static_cast<int>(line.Points.size()));
    }
  }
}
BENCHMARK(BM_GuestStagePlainPolylines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorant::bench
