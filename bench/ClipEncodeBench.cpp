#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/MediaBenchUtil.h"
#include "model/frames/Nv12Frame.h"
#include "platform/ffmpeg/MediaWriter.h"
#include "tests/support/Files.h"

namespace {

using pelmorant::bench::Cost;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;

constexpr int kDistinctFrames = 30;
constexpr int kPasses = 3;
constexpr int kFrames = kDistinctFrames * kPasses;
constexpr double kVideoSeconds = kFrames / 30.0;

// 30 raw 1080p NV12 frames of moving pictures, made once per run; both encoders read them 3 times.
const std::filesystem::path& RawFrames() {
  static const std::filesystem::path path = [] {
    const auto raw = MediaFolder() / "frames.nv12";
    pelmorant::bench::RunFfmpeg("-f lavfi -i testsrc2=s=1920x1080:r=30 -frames:v " + std::to_string(kDistinctFrames) +
                                " -pix_fmt nv12 -f rawvideo " + Quote(raw));
    return raw;
  }();
  return path;
}

// The ffmpeg program encoding the same frames with the same settings: libx264's veryfast preset
// at an average of 12 Mbit/s into MP4.
const Cost& FfmpegCost() {
  static const Cost cost = pelmorant::bench::BestFfmpegCost(
      "-f rawvideo -pix_fmt nv12 -s 1920x1080 -r 30 -stream_loop " + std::to_string(kPasses - 1) + " -i " +
      Quote(RawFrames()) + " -c:v libx264 -preset veryfast -b:v 12M " + Quote(MediaFolder() / "ffmpeg.mp4"));
  return cost;
}

void Report(benchmark::State& state, const Cost& cost) {
  state.SetIterationTime(cost.Wall);
  state.counters["coresForRealTime"] = cost.Cpu / kVideoSeconds;
}

// The clip recorder's encoder (MediaWriter, software) on 90 1080p30 NV12 frames. "coresForRealTime"
// is the processor time per second of video; "xFfmpeg" that as a multiple of the ffmpeg
// program's (the goal is at most 1.1).
void BM_ClipEncode1080p30(benchmark::State& state) {
  const std::string frames = pelmorant::testing::ReadText(RawFrames());
  Cost best{1e9, 1e9};
  int run = 0;
  for (auto _ : state) {
    const auto target = MediaFolder() / ("ours" + std::to_string(run++) + ".mp4");
    const Cost cost = pelmorant::bench::Measure([&] {
      pelmorant::MediaWriter writer(target, pelmorant::VideoEncoderKind::Software, pelmorant::VideoEncoding{});
      for (int n = 0; n < kFrames; ++n) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frames.data()) +
                            std::size_t(n % kDistinctFrames) * pelmorant::kNv12FrameBytes;
        writer.Write({bytes, pelmorant::kNv12FrameBytes}, n);
      }
      writer.Finish();
    });
    Report(state, cost);
    best = {std::min(best.Wall, cost.Wall), std::min(best.Cpu, cost.Cpu)};
  }
  state.counters["coresForRealTime"] = best.Cpu / kVideoSeconds;
  state.counters["xFfmpeg"] = best.Cpu / FfmpegCost().Cpu;
}
BENCHMARK(BM_ClipEncode1080p30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The ffmpeg program encoding the same 90 frames (best of three runs, process start included).
void BM_FfmpegProgramEncode1080p30(benchmark::State& state) {
  for (auto _ : state) Report(state, FfmpegCost());
}
BENCHMARK(BM_FfmpegProgramEncode1080p30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
