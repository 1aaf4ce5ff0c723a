// The mark painter beside QPainter drawing the same thing into a QImage, both in the same run:
// "ms" is the painter's Render, "anchorMs" QPainter's, "xAnchor" their ratio. Also one Render
// by a painter made for it, which pays for a new font map, and a keystroke in a callout's text
// (the photo editor's PreviewCalloutText) beside one Render of that callout.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "MediaBenchUtil.h"
#include "OffscreenApplication.h"
#include "PhotoViewModelBench.h"
#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "engine/photo/PhotoMarkPainter.h"
#include "model/core/ThreadPool.h"
#include "platform/canvas/FontFamilies.h"
#include "support/EmptyClipboard.h"

namespace {

using pelmorant::PhotoMark;
using pelmorant::PhotoMarkPainter;
using pelmorant::PhotoPoint;

using MarkClock = std::chrono::steady_clock;

// A 500-point wavy stroke across about 1000 x 200 pixels.
std::vector<PhotoPoint> WavyStroke() {
  std::vector<PhotoPoint> points;
  // x runs from 0 to 998 in steps of 2, and y swings between -100 and 100 through about five
  // waves, so half the stroke lies above zero and a caller drawing it into an image has to shift
  // it.
  for (int i = 0; i < 500; ++i) points.push_back({2.0 * i, 100 * std::sin(i / 15.0)});
  return points;
}

// Runs ours and the anchor once an iteration and reports both.
template <typename Ours, typename Anchor>
void RunBesideAnchor(benchmark::State& state, Ours ours, Anchor anchor) {
  MarkClock::duration oursTime{}, anchorTime{};
  for (auto _ : state) {
    // Three clock readings serve both spans, and ours and the anchor alternate, so a slow spell of
    // the machine tends to hit both. The benchmark's own time covers the two together; only the
    // counters separate them.
    auto start = MarkClock::now();
    ours();
    auto middle = MarkClock::now();
    anchor();
    auto end = MarkClock::now();
    oursTime += middle - start;
    anchorTime += end - middle;
  }
  const auto ms = [&](MarkClock::duration total) {
    // Valid only after the loop, when iterations() is the number of runs: 300 ms over 100
    // iterations gives 3 ms.
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
  };
  state.counters["ms"] = ms(oursTime);
  state.counters["anchorMs"] = ms(anchorTime);
  // Above 1 means ours took longer than the anchor.
  state.counters["xAnchor"] = ms(oursTime) / ms(anchorTime);
}

void BM_MarkPainterHighlighter(benchmark::State& state) {
  const std::vector<PhotoPoint> points = WavyStroke();
  const PhotoMark mark = PhotoMark::Drawn(pelmorant::PhotoMarkKind::Highlighter, points, {250, 220, 0}, 12);
  PhotoMarkPainter painter;
  QPainterPath path;
  // The shift of 8 and 108 puts the centre line within 8 to 1006 across and about 8 to 208 down.
  // With half the pen's width, 6, the stroke stays inside the 1016 x 216 image. The path is built
  // here so that its making is not timed.
  path.moveTo(points[0].X + 8, points[0].Y + 108);
  for (const PhotoPoint& p : points) path.lineTo(p.X + 8, p.Y + 108);
  RunBesideAnchor(
      state, [&] { benchmark::DoNotOptimize(painter.Render(mark)); },
      [&] {
        QImage image(1016, 216, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be cleared before blending onto it;
        // the allocation and the clearing count in the anchor's time.
        image.fill(Qt::transparent);
        QPainter qt(&image);
        qt.setRenderHint(QPainter::Antialiasing);
        // An alpha of 102 is 40% of 255. The path is stroked in one call, so the stroke does not
        // darken where it overlaps itself.
        qt.setPen(QPen(QColor(250, 220, 0, 102), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        qt.drawPath(path);
        qt.end();
        benchmark::DoNotOptimize(image.constBits());
      });
}
BENCHMARK(BM_MarkPainterHighlighter)->Unit(benchmark::kMillisecond);

void BM_MarkPainterOutlineText(benchmark::State& state) {
  // Comes before the QFont and the text drawing, which need a Qt GUI application to exist.
  pelmorant::bench::OffscreenApplication();
  const char* text = "Three lines of text\rwith an outline\rround every letter";
  PhotoMark mark = PhotoMark::TextMark(text, 40, "Segoe UI", {255, 255, 255}, {0, 0, 0}, true);
  mark.Effect = pelmorant::TextEffect::Outline;
  PhotoMarkPainter painter;
  QFont font(pelmorant::kUiFontFamily);
  font.setPixelSize(40);
  // The mark's text parts its lines with \r, while drawText gets \n to break at.
  const QString lines = QString::fromUtf8(text).replace('\r', '\n');
  RunBesideAnchor(
      state, [&] { benchmark::DoNotOptimize(painter.Render(mark)); },
      [&] {
        // The same effect: the text in the outline colour at 24 offsets round a ring, then on top.
        QImage image(420, 170, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter qt(&image);
        qt.setRenderHint(QPainter::TextAntialiasing);
        qt.setFont(font);
        qt.setPen(QColor(26, 26, 26));
        for (const double r : {2.4, 1.2}) {
          for (int k = 0; k < 12; ++k) {
            // Steps of 30 degrees: k = 3 at radius 2.4 moves the text straight down, from (6, 6)
            // to (6, 8.4).
            const double angle = 2 * M_PI * k / 12;
            qt.drawText(QRectF(6 + r * std::cos(angle), 6 + r * std::sin(angle), 410, 160), lines);
          }
        }
        // The white text goes last, or the outline's copies would cover it: 25 text draws a run in
        // all.
        qt.setPen(Qt::white);
        qt.drawText(QRectF(6, 6, 410, 160), lines);
        qt.end();
        benchmark::DoNotOptimize(image.constBits());
      });
}
BENCHMARK(BM_MarkPainterOutlineText)->Unit(benchmark::kMillisecond);

void BM_MarkPainterFreshFontMap(benchmark::State& state) {
  PhotoMark mark = PhotoMark::TextMark("A callout's words", 24, "Segoe UI", {0, 0, 0}, {255, 255, 255}, false);
  for (auto _ : state) {
    // Made inside the loop, so that constructing and destroying the painter is timed with its one
    // Render.
    PhotoMarkPainter painter;
    benchmark::DoNotOptimize(painter.Render(mark));
  }
}
BENCHMARK(BM_MarkPainterFreshFontMap)->Unit(benchmark::kMillisecond);

void BM_MarkPainterKeptFontMap(benchmark::State& state) {
  PhotoMark mark = PhotoMark::TextMark("A callout's words", 24, "Segoe UI", {0, 0, 0}, {255, 255, 255}, false);
  // The mark matches the fresh painter's benchmark, so the two differ only in the painter's
  // lifetime; whatever its first Render sets up is spread over all iterations.
  PhotoMarkPainter painter;
  for (auto _ : state) benchmark::DoNotOptimize(painter.Render(mark));
}
BENCHMARK(BM_MarkPainterKeptFontMap)->Unit(benchmark::kMillisecond);

void BM_MarkPainterCalloutKeystroke(benchmark::State& state) {
  const std::filesystem::path file = pelmorant::bench::MediaFolder() / "keystroke.png";
  const auto bytes = pelmorant::PhotoCodec::Encode(
      pelmorant::PhotoPixels(pelmorant::PhotoPixels::Bytes(1600 * 1200 * 4, 200), 1600, 1200),
      pelmorant::PhotoFormat::Png, 100);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // view model opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto ui = std::make_shared<pelmorant::ManualDispatcher>();
  auto pool = std::make_shared<pelmorant::ThreadPool>(2, "mark bench");
  pelmorant::testing::EmptyClipboard clipboard;
  auto photo = pelmorant::PhotoViewModel::Create(
      std::make_shared<pelmorant::PhotoImagingService>(*pool, *ui, clipboard), [] { return std::nullopt; },
      std::make_shared<pelmorant::SystemTimeProvider>(), ui, pool);
  photo->SetMarkRenderer(std::make_shared<PhotoMarkPainter>());
  photo->OpenFileAsync(file);
  // Opening is asynchronous, and the callout below needs the picture in place.
  pelmorant::bench::SettlePhoto(*ui, photo);
  photo->SetTool(pelmorant::PhotoTool::Callout);
  if (!photo->PlaceCallout(600, 500, 800, 400)) throw std::runtime_error("no callout");
  pelmorant::bench::SettlePhoto(*ui, photo);
  PhotoMarkPainter painter;
  // Typing one more letter and taking it back, so that each keystroke draws a changed text.
  const std::string words = "Look at the corner here";
  bool longer = false;
  RunBesideAnchor(
      state,
      [&] {
        // The first run adds the "!", the second drops it, so no two successive previews get the
        // same text.
        longer = !longer;
        photo->PreviewCalloutText(longer ? words + "!" : words);
      },
      [&] { benchmark::DoNotOptimize(painter.Render(*photo->Current()->Pasted->back()->Mark)); });
  // Ends the text preview outside the timed loop.
  photo->CommitCalloutText();
  std::filesystem::remove(file);
}
BENCHMARK(BM_MarkPainterCalloutKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
