#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/MediaBenchUtil.h"
#include "engine/edit/VideoBlurrer.h"
#include "engine/edit/VideoShrinker.h"
#include "model/core/ThreadPool.h"
#include "model/edit/VideoShrink.h"
#include "model/screen/ScreenRecordingQuality.h"
#include "model/time/Clock.h"

namespace {

using pelmorant::bench::Cost;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;

constexpr pelmorant::PixelRect kBenchBlurArea{760, 390, 400, 300};

// 20 s of 1080p30 with sound, made once per run.
const std::filesystem::path& ShrinkBenchSource() {
  static const std::filesystem::path source = [] {
    const auto path = MediaFolder() / "talk.mp4";
    pelmorant::bench::RunFfmpeg(
        "-f lavfi -i testsrc2=s=1920x1080:r=30:d=20 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 "
        "-ac 2 -pix_fmt yuv420p -c:v libx264 -preset veryfast -b:v 8M -c:a aac " +
        Quote(path));
    return path;
  }();
  return source;
}

void ReportAgainst(benchmark::State& state, const Cost& ours, const Cost& ffmpeg) {
  state.counters["xFfmpegWall"] = ours.Wall / ffmpeg.Wall;
  state.counters["xFfmpegCpu"] = ours.Cpu / ffmpeg.Cpu;
  state.counters["ffmpegWallSeconds"] = ffmpeg.Wall;
  state.counters["ffmpegCpuSeconds"] = ffmpeg.Cpu;
  state.counters["cpuSeconds"] = ours.Cpu;
}

// Our shrink of the clip to 720p Medium against the ffmpeg program scaling it with the same
// encoders and settings (libx264 veryfast without B-pictures at the plan's rate, AAC 48 kHz stereo
// at 128 kbit/s). "xFfmpegWall" is the goal's figure (at most 1.2).
void BM_ShrinkTo720p(benchmark::State& state) {
  const auto& source = ShrinkBenchSource();
  const pelmorant::ShrinkOptions options{pelmorant::ShrinkResolution::P720, pelmorant::ShrinkQuality::Medium,
                                         std::nullopt};
  const pelmorant::ShrinkPlan plan =
      pelmorant::VideoShrink::Plan(options, 1920, 1080, 30, pelmorant::TimeSpan(200'000'000), true,
                                   static_cast<std::int64_t>(std::filesystem::file_size(source)));
  pelmorant::ThreadPool pool(1);
  pelmorant::SystemClock clock;
  Cost last{};
  for (auto _ : state) {
    last = pelmorant::bench::Measure([&] {
      pelmorant::SyncWait(pelmorant::VideoShrinker::ShrinkAsync(source, MediaFolder() / "ours-small.mp4", options, {},
                                                                {}, pool, clock));
    });
    state.SetIterationTime(last.Wall);
  }
  const Cost ffmpeg = pelmorant::bench::BestFfmpegCost(
      "-i " + Quote(source) + " -vf scale=1280:720 -c:v libx264 -preset veryfast -bf 0 -b:v " +
          std::to_string(plan.VideoBitrate) + " -c:a aac -b:a 128k -ar 48000 -ac 2 " +
          Quote(MediaFolder() / "ffmpeg-small.mp4"),
      1);
  ReportAgainst(state, last, ffmpeg);
}
BENCHMARK(BM_ShrinkTo720p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Our blur of a 400x300 area of the clip against the ffmpeg program cropping, box-blurring and
// overlaying the same area with the same encoder settings (libx264 veryfast without B-pictures at
// the High recording rate, no sound).
void BM_BlurArea400x300(benchmark::State& state) {
  const auto& source = ShrinkBenchSource();
  pelmorant::ThreadPool pool(1);
  pelmorant::SystemClock clock;
  Cost last{};
  for (auto _ : state) {
    last = pelmorant::bench::Measure([&] {
      pelmorant::SyncWait(pelmorant::VideoBlurrer::BlurAsync(source, MediaFolder() / "ours-blurred.mp4", kBenchBlurArea,
                                                             {}, {}, pool, clock));
    });
    state.SetIterationTime(last.Wall);
  }
  const std::uint32_t rate =
      pelmorant::ScreenRecordingQuality::Bitrate(pelmorant::RecordingQuality::High, 1920, 1080, 30);
  const Cost ffmpeg = pelmorant::bench::BestFfmpegCost(
      "-i " + Quote(source) +
          " -filter_complex \"[0:v]split[a][b];[b]crop=400:300:760:390,boxblur=18:3[c];[a][c]overlay=760:390\" -an "
          "-c:v libx264 -preset veryfast -bf 0 -b:v " +
          std::to_string(rate) + " " + Quote(MediaFolder() / "ffmpeg-blurred.mp4"),
      1);
  ReportAgainst(state, last, ffmpeg);
}
BENCHMARK(BM_BlurArea400x300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
