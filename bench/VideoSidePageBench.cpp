#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchWindow.h"
#include "tests/support/FakeEditEngine.h"

namespace pelmorant::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A thumbnail's encoded bytes: a PNG of a plain 160 x 90 picture.
BindBytes ThumbnailBytes() {
  QImage picture(160, 90, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  const QByteArray& bytes = buffer.data();
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The Video tab's footage list of 200 rows, offscreen with software drawing: one late thumbnail
// (its row's replace notice, then one rendered frame of the window) against a reset of the whole
// list (one rendered frame). `xReset` is the thumbnail's median time as a share of the reset's;
// min, median and max of both in milliseconds.
void BM_FootageLateThumbnail(benchmark::State& state) {
  constexpr int kRows = 200;
  BenchWindowSetup bench([&bench](MainViewModel& vm) {
    // Its thumbnails never come: the benchmark hands them in itself.
    auto engine = std::make_shared<testing::FakeEditEngine>(*bench.Ui);
    engine->HoldThumbnails = true;
    vm.SetEditEngine(engine);
  });
  MainWindow& window = bench.ShowWindow("Video");
  const auto wait = [](const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  wait([&] { return bench.Vm->CanAddEditFootage(); });
  std::vector<std::string> paths;
  for (int row = 0; row < kRows; ++row) {
    const auto path = bench.Folder / ("Footage " + std::to_string(1000 + row) + ".mp4");
    std::ofstream(path) << "mp4";
    paths.push_back(path.string());
  }
  testing::RunToEnd(bench.Vm->AddEditFootageAsync(paths, false), wait);
  ObservableList<std::shared_ptr<EditFootageItem>>& rows = *bench.Vm->EditFootage();
  window.Window().grabWindow();

  const BindBytes thumbnail = ThumbnailBytes();
  std::vector<double> late;
  std::vector<double> reset;
  std::size_t next = 0;
  for (auto _ : state) {
    auto withThumbnail = std::make_shared<EditFootageItem>(*rows.Items()[next]);
    withThumbnail->Thumbnail = thumbnail;
    Clock::time_point start = Clock::now();
    rows.Replace(next, std::move(withThumbnail));
    window.Window().grabWindow();
    late.push_back(MillisecondsSince(start));
    next = (next + 1) % 12;  // the rows on screen

    const std::vector<std::shared_ptr<EditFootageItem>> items = rows.Items();
    start = Clock::now();
    rows.Reset(items);
    window.Window().grabWindow();
    reset.push_back(MillisecondsSince(start));
  }
  state.counters["lateMinMs"] = *std::min_element(late.begin(), late.end());
  state.counters["lateMs"] = Median(late);
  state.counters["lateMaxMs"] = *std::max_element(late.begin(), late.end());
  state.counters["resetMinMs"] = *std::min_element(reset.begin(), reset.end());
  state.counters["resetMs"] = Median(reset);
  state.counters["resetMaxMs"] = *std::max_element(reset.begin(), reset.end());
  state.counters["xReset"] = Median(late) / Median(reset);
}
BENCHMARK(BM_FootageLateThumbnail)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorant::bench
