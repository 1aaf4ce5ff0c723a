#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/MainWindow.h"
#include "bench/BenchEngine.h"
#include "bench/OffscreenApplication.h"
#include "model/core/ThreadPool.h"
#include "model/time/TimeProvider.h"
#include "tests/support/FakeScreenCapture.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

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
  OffscreenApplication();
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  testing::TempFolder folder;
  const auto engine = StartBenchEngine(folder.Path());
  {
    const auto ui = std::make_shared<QtDispatcher>();
    const auto pool = std::make_shared<ThreadPool>(1);
    const auto capture = std::make_shared<testing::FakeScreenCapture>(*ui, (folder / "recordings").string());
    capture->mics = {{"mic", "Headset"}};
    const auto vm =
        MainViewModel::Create(std::make_shared<testing::TestEngineHost>(engine, pool, folder / "ai"), nullptr,
                              folder.Path(), folder / "program", std::make_shared<SystemTimeProvider>(), ui, pool);
    vm->SetScreenCapture(capture, nullptr);
    testing::RunToEnd(vm->InitializeAsync(), [](const std::function<bool()>& done) {
      while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    QQmlEngine qml;
    RegisterBindings(qml, [](const std::string&) {});
    MainWindow window(qml, false);
    vm->SetSelectedRailTab(recordingTab ? "Recording" : "Clips");
    window.Attach(vm, engine);
    window.Window().show();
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
    window.PrepareToQuit();
  }
  engine->DisposeAsync().Wait();
}
BENCHMARK(BM_RecordingTabProcessorShare)->ArgName("recordingTab")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pelmorant::bench
