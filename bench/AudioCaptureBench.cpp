#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "engine/audio/AudioCapture.h"
#include "engine/audio/ScreenRecordingProbe.h"
#include "tests/support/PrivateSoundServer.h"

namespace {

using pelmorant::bench::Cost;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;

// Processor nanoseconds the thread of this process called `name` has run so far (its first
// scheduler statistic), or -1 when no such thread runs.
std::int64_t ThreadCpuNanoseconds(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::int64_t nanoseconds = -1;
    std::ifstream(task.path() / "schedstat") >> nanoseconds;
    return nanoseconds;
  }
  return -1;
}

// The audio thread recording the microphone and the system sound of a private sound server for
// ten seconds. "cpuShare" is its processor time as a percentage of one core over that time.
void BM_AudioCaptureThreadShare(benchmark::State& state) {
  const pelmorant::testing::PrivateSoundServer server;
  for (auto _ : state) {
    std::atomic<std::int64_t> blocks = 0;
    auto started = pelmorant::AudioCapture::Start(
        pelmorant::AudioCaptureOptions{.Microphone = true, .SystemSound = true},
        [&](std::span<const std::int16_t>, std::int64_t) { blocks.fetch_add(1, std::memory_order_relaxed); }, nullptr);
    if (!started.Capture) throw std::runtime_error("the capture did not start: " + started.Error.value_or(""));
    const std::int64_t before = ThreadCpuNanoseconds("Pelmorant audio");
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const std::int64_t after = ThreadCpuNanoseconds("Pelmorant audio");
    const double wall = pelmorant::bench::SecondsSince(start);
    started.Capture->Stop();
    state.SetIterationTime(wall);
    state.counters["cpuShare"] = 100.0 * double(after - before) * 1e-9 / wall;
    state.counters["blocks"] = double(blocks.load());
  }
}
BENCHMARK(BM_AudioCaptureThreadShare)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// A ten-minute screen recording as the recorder writes it: fragmented MP4, H.264 pictures and
// 48 kHz stereo AAC sound. Made once per run.
const std::filesystem::path& TenMinuteRecording() {
  static const std::filesystem::path path = [] {
    const auto file = MediaFolder() / "ten-minutes.mp4";
    pelmorant::bench::RunFfmpeg(
        "-f lavfi -i testsrc2=s=640x360:r=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 600 "
        "-ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 160k "
        "-movflags +frag_keyframe+empty_moov " +
        Quote(file));
    return file;
  }();
  return path;
}

// The ffmpeg program decoding only the recording's sound, with nothing written: the reference.
const Cost& FfmpegSoundCost() {
  static const Cost cost = pelmorant::bench::BestFfmpegCost("-i " + Quote(TenMinuteRecording()) + " -vn -f null -");
  return cost;
}

// The probe's sound levels of the ten-minute recording over 10 ms windows. "xFfmpeg" and
// "xFfmpegCpu" are its wall-clock and processor time as multiples of the ffmpeg program's.
void BM_ScreenRecordingProbeTenMinutes(benchmark::State& state) {
  const std::filesystem::path& file = TenMinuteRecording();  // made before the timed runs
  Cost best{1e9, 1e9};
  for (auto _ : state) {
    const Cost cost = pelmorant::bench::Measure([&] {
      auto levels = pelmorant::ScreenRecordingProbe::SoundLevels(
          file, std::chrono::duration_cast<pelmorant::TimeSpan>(std::chrono::milliseconds(10)));
      benchmark::DoNotOptimize(levels);
    });
    state.SetIterationTime(cost.Wall);
    best = {std::min(best.Wall, cost.Wall), std::min(best.Cpu, cost.Cpu)};
  }
  state.counters["seconds"] = best.Wall;
  state.counters["xFfmpeg"] = best.Wall / FfmpegSoundCost().Wall;
  state.counters["xFfmpegCpu"] = best.Cpu / FfmpegSoundCost().Cpu;
}
BENCHMARK(BM_ScreenRecordingProbeTenMinutes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
