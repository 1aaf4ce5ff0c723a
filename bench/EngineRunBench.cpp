#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/camera/PelmorantEngine.h"
#include "engine/live/SyntheticLiveSource.h"
#include "model/frames/Nv12Frame.h"
#include "platform/timing/WaitableTimer.h"

namespace {

using pelmorant::kNv12FrameBytes;

// A camera stand-in: one 1080p frame 30 times a second on its own thread.
class ThirtyFramesASecond final : public pelmorant::ILiveSource {
 public:
  ~ThirtyFramesASecond() override { DisposeAsync(); }
  std::string Name() const override { return "Bench source"; }
  pelmorant::Result<> StartAsync(pelmorant::LiveFrameHandler onFrame, pelmorant::LiveFailureHandler) override {
    thread_ = std::jthread([this, onFrame = std::move(onFrame)](std::stop_token stop) {
      pelmorant::WaitableTimer timer;
      const std::span<const std::uint8_t> frame(frame_);
      while (!stop.stop_requested()) {
        onFrame(pelmorant::Nv12View::FromFrame(frame));
        timer.Wait(333'333);
      }
    });
    return pelmorant::Result<>::Success();
  }
  void DisposeAsync() override {
    if (thread_.joinable()) {
      thread_.request_stop();
      thread_.join();
    }
  }

 private:
  std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(kNv12FrameBytes, 100);
  std::jthread thread_;
};

// User and system CPU seconds so far of the process or thread whose stat file is `path`.
double CpuSeconds(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.empty()) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoll(field);
    if (index == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessCpuSeconds() { return CpuSeconds("/proc/self/stat"); }

// CPU seconds so far of this process's threads named `name` (as the kernel keeps it: 15 bytes).
double ThreadCpuSeconds(const std::string& name) {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    if (taskName == name.substr(0, 15)) seconds += CpuSeconds(task.path() / "stat");
  }
  return seconds;
}

pelmorant::EngineOptions BenchOptions() {
  pelmorant::EngineOptions options;
  options.DataFolder = std::filesystem::temp_directory_path();
  options.CreateVirtualCamera = false;
  return options;
}

// The running engine (source at 30 frames a second, mirror on, the Output Feed written 30
// times a second) for 10 s: its CPU use as a share of one core.
void BM_EngineRunning(benchmark::State& state) {
  for (auto _ : state) {
    auto result = pelmorant::PelmorantEngine::StartAsync(BenchOptions(), std::make_shared<ThirtyFramesASecond>(),
                                                         [](const std::string&) {});
    result.Engine->SetMirror(true);
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = pelmorant::bench::SecondsSince(wallBefore);
    result.Engine->DisposeAsync().Wait();
    state.counters["cpuPercentOfOneCore"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_EngineRunning)->Iterations(1)->Unit(benchmark::kSecond);

// The running engine with the synthetic test pattern as its Live Source for 20 s: the CPU use
// of the whole process, of the tick thread and of the source's thread, as shares of one core.
void BM_EngineRunningSynthetic(benchmark::State& state) {
  for (auto _ : state) {
    auto result = pelmorant::PelmorantEngine::StartAsync(
        BenchOptions(), std::make_shared<pelmorant::SyntheticLiveSource>(), [](const std::string&) {});
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the start
    const std::string tick = "Pelmorant engine tick", source = "Pelmorant synthetic Live Source";
    const double processBefore = ProcessCpuSeconds(), tickBefore = ThreadCpuSeconds(tick),
                 sourceBefore = ThreadCpuSeconds(source);
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const double process = ProcessCpuSeconds() - processBefore, tickCpu = ThreadCpuSeconds(tick) - tickBefore,
                 sourceCpu = ThreadCpuSeconds(source) - sourceBefore;
    const double wall = pelmorant::bench::SecondsSince(wallBefore);
    result.Engine->DisposeAsync();
    state.counters["processPercentOfOneCore"] = 100.0 * process / wall;
    state.counters["tickPercentOfOneCore"] = 100.0 * tickCpu / wall;
    state.counters["sourcePercentOfOneCore"] = 100.0 * sourceCpu / wall;
  }
}
BENCHMARK(BM_EngineRunningSynthetic)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
