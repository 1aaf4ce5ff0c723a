#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/MediaBenchUtil.h"
#include "engine/clips/ClipDecoder.h"
#include "model/frames/Nv12Frame.h"

namespace {

using pelmorant::bench::Cost;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;

constexpr int kFrames = 300;

// A 1080p30 H.264 clip of moving pictures with libx264's defaults, made once per run.
const std::filesystem::path& Clip() {
  static const std::filesystem::path path = [] {
    const auto clip = MediaFolder() / "decode-1080p.mp4";
    pelmorant::bench::RunFfmpeg("-f lavfi -i testsrc2=s=1920x1080:r=30 -frames:v " + std::to_string(kFrames) +
                                " -pix_fmt yuv420p -c:v libx264 " + Quote(clip));
    return clip;
  }();
  return path;
}

// The ffmpeg program's own decode of the clip, with nothing written: the reference.
const Cost& FfmpegCost() {
  static const Cost cost = pelmorant::bench::BestFfmpegCost("-i " + Quote(Clip()) + " -f null -");
  return cost;
}

void Report(benchmark::State& state, const Cost& cost) {
  state.SetIterationTime(cost.Wall);
  state.counters["fps"] = kFrames / cost.Wall;
  state.counters["cpuSeconds"] = cost.Cpu;
}

// ClipDecoder decoding the whole clip into 1080p NV12 frames, as the player's thread does.
// "fps" is frames a second of wall-clock time; "xFfmpeg" and "xFfmpegCpu" are its wall-clock
// and processor time as multiples of the ffmpeg program's (the goal is at most 1.2).
void BM_ClipDecoderDecode1080p(benchmark::State& state) {
  std::vector<std::uint8_t> frame(pelmorant::kNv12FrameBytes);
  Cost best{1e9, 1e9};
  const std::filesystem::path& clip = Clip();  // made before the timed runs
  for (auto _ : state) {
    const Cost cost = pelmorant::bench::Measure([&] {
      auto decoder = std::move(pelmorant::ClipDecoder::Open(clip)).Value();
      while (decoder->ReadFrame(frame)) benchmark::DoNotOptimize(frame.data());
    });
    Report(state, cost);
    best = {std::min(best.Wall, cost.Wall), std::min(best.Cpu, cost.Cpu)};
  }
  state.counters["fps"] = kFrames / best.Wall;
  state.counters["cpuSeconds"] = best.Cpu;
  state.counters["xFfmpeg"] = best.Wall / FfmpegCost().Wall;
  state.counters["xFfmpegCpu"] = best.Cpu / FfmpegCost().Cpu;
}
BENCHMARK(BM_ClipDecoderDecode1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The ffmpeg program decoding the same clip with "-f null" (best of three runs, process start included).
void BM_FfmpegProgramDecode1080p(benchmark::State& state) {
  for (auto _ : state) Report(state, FfmpegCost());
}
BENCHMARK(BM_FfmpegProgramDecode1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
