#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "bench/BenchWindow.h"
#include "tests/support/FakeScreenCapture.h"

namespace pelmorant::bench {
namespace {

// The process's processor seconds so far.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The main window shown offscreen (software drawing) on the Recording tab, or on Clips, for 10 s
// while the microphone's meter reports 20 levels a second: the process's processor share in
// percent of one core. The meter reports nothing on Clips, where the panel is closed.
void BM_RecordingTabProcessorShare(benchmark::State& state) {
  const bool recordingTab = state.range(0) == 1;
  std::shared_ptr<testing::FakeScreenCapture> capture;
  BenchWindowSetup bench([&capture, &bench](MainViewModel& vm) {
    capture = std::make_shared<testing::FakeScreenCapture>(*bench.Ui, (bench.Folder / "recordings").string());
    capture->mics = {{"mic", "Headset"}};
    vm.SetScreenCapture(capture, nullptr);
  });
  MainWindow& window = bench.ShowWindow(recordingTab ? "Recording" : "Clips");
  int step = 0;
  QTimer meter;
  meter.setInterval(50);
  QObject::connect(&meter, &QTimer::timeout, [&] { capture->ReportLevel(static_cast<float>(++step % 20) / 20.0F); });
  for (auto _ : state) {
    meter.start();
    const double start = ProcessorSeconds();
    QEventLoop loop;
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    state.counters["cpuPercent"] = (ProcessorSeconds() - start) / 10.0 * 100.0;
    meter.stop();
  }
  state.counters["metering"] = capture->Metering() ? 1 : 0;
  state.SetLabel(window.SelectedTab().toStdString());
}
BENCHMARK(BM_RecordingTabProcessorShare)->ArgName("recordingTab")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pelmorant::bench
