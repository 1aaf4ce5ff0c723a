#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "engine/edit/EditEngine.h"
#include "engine/edit/PreviewPlayer.h"
#include "model/core/ThreadPool.h"
#include "tests/support/PrivateSoundServer.h"

namespace {

using pelmorant::bench::Cost;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;

constexpr std::int64_t kPreviewBenchSecond = 10'000'000;
// Just before the key frames at 2 s and 6 s: each seek decodes the 59 pictures after a key frame.
constexpr double kPreviewBenchSeekTargets[] = {59.0 / 30.0, 6.0 - 1.0 / 30.0};

// A 1080p30 clip of 10 s with a key frame every 2 s, and 10 s of sound, made once per run.
const std::filesystem::path& PreviewBenchMedia() {
  static const std::filesystem::path folder = [] {
    const auto& media = MediaFolder();
    pelmorant::bench::RunFfmpeg(
        "-f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -pix_fmt yuv420p -c:v libx264 -preset veryfast -g 60 "
        "-keyint_min 60 -sc_threshold 0 " +
        Quote(media / "preview.mp4"));
    pelmorant::bench::RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -ac 2 -c:a aac " +
                                Quote(media / "preview-tone.m4a"));
    return media;
  }();
  return folder;
}

pelmorant::TimeSpan PreviewBenchTime(double seconds) {
  return pelmorant::TimeSpan(std::int64_t(seconds * double(kPreviewBenchSecond)));
}

// The clip on the main track for 10 s, the sound under it.
pelmorant::Project PreviewBenchProject() {
  using namespace pelmorant;
  const auto& media = PreviewBenchMedia();
  Project project;
  project.Id = "preview";
  project.Name = "Preview";
  project.Footage = std::make_shared<const std::vector<Footage>>(std::vector<Footage>{
      {"m", (media / "preview.mp4").string(), FootageKind::Video, PreviewBenchTime(10), 1920, 1080, false},
      {"s", (media / "preview-tone.m4a").string(), FootageKind::Sound, PreviewBenchTime(10), 0, 0, true}});
  project.Tracks = std::make_shared<const std::vector<Track>>(
      std::vector<Track>{{"v", TrackKind::Video, false}, {"a", TrackKind::Audio, false}});
  Segment picture;
  picture.Id = "1";
  picture.FootageId = "m";
  picture.TrackId = "v";
  picture.Length = PreviewBenchTime(10);
  Segment sound = picture;
  sound.Id = "2";
  sound.FootageId = "s";
  sound.TrackId = "a";
  project.Segments = std::make_shared<const std::vector<Segment>>(std::vector<Segment>{picture, sound});
  return project;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = std::size_t(std::min<double>(double(values.size() - 1), fraction * double(values.size())));
  return values[index];
}

// A paused seek of the preview to just before the next key frame, until its 1080p picture is
// shown; "xFfmpegWall" is the median against `ffmpeg -ss T -i clip -frames:v 1 -f null -` (goal at
// most 1.2), with the median and p99 of 20 seeks in milliseconds.
void BM_EditPausedSeek1080p(benchmark::State& state) {
  const pelmorant::testing::PrivateSoundServer sound;
  pelmorant::ThreadPool pool(1);
  pelmorant::EditEngine engine(pool);
  pelmorant::SyncWait(engine.LoadAsync(PreviewBenchProject()));
  std::vector<double> seconds;
  for (auto _ : state) {
    const double target = kPreviewBenchSeekTargets[seconds.size() % 2];
    const auto start = std::chrono::steady_clock::now();
    pelmorant::SyncWait(engine.SeekAsync(PreviewBenchTime(target)));
    seconds.push_back(pelmorant::bench::SecondsSince(start));
    state.SetIterationTime(seconds.back());
  }
  const Cost ffmpeg =
      pelmorant::bench::BestFfmpegCost("-ss " + std::to_string(kPreviewBenchSeekTargets[0]) + " -i " +
                                       Quote(PreviewBenchMedia() / "preview.mp4") + " -frames:v 1 -f null -");
  const double median = Percentile(seconds, 0.5);
  state.counters["medianMs"] = median * 1e3;
  state.counters["p99Ms"] = Percentile(seconds, 0.99) * 1e3;
  state.counters["ffmpegMs"] = ffmpeg.Wall * 1e3;
  state.counters["xFfmpegWall"] = median / ffmpeg.Wall;
}
BENCHMARK(BM_EditPausedSeek1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A 160x90 JPEG thumbnail at 1 s of the 1080p clip against
// `ffmpeg -ss 1 -i clip -frames:v 1 -s 160x90 t.jpg` (goal at most 1.2).
void BM_EditThumbnail160x90(benchmark::State& state) {
  const auto clip = PreviewBenchMedia() / "preview.mp4";
  const double mean = pelmorant::bench::MeanManualSeconds(
      state, [&] { benchmark::DoNotOptimize(pelmorant::EditEngine::Thumbnail(clip, PreviewBenchTime(1), 160, 90)); });
  const Cost ffmpeg = pelmorant::bench::BestFfmpegCost("-ss 1 -i " + Quote(clip) + " -frames:v 1 -s 160x90 " +
                                                       Quote(MediaFolder() / "t.jpg"));
  state.counters["ffmpegMs"] = ffmpeg.Wall * 1e3;
  state.counters["xFfmpegWall"] = mean / ffmpeg.Wall;
}
BENCHMARK(BM_EditThumbnail160x90)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// 10 s of playing the 1080p clip with its sound on a private sound server's null output:
// "cpuPercent" is the process's processor time over the wall time (100 = one core).
void BM_EditPlayback10s(benchmark::State& state) {
  const pelmorant::testing::PrivateSoundServer sound;
  pelmorant::ThreadPool pool(1);
  pelmorant::EditEngine engine(pool);
  pelmorant::SyncWait(engine.LoadAsync(PreviewBenchProject()));
  Cost cost{};
  for (auto _ : state) {
    pelmorant::SyncWait(engine.SeekAsync(PreviewBenchTime(0)));
    cost = pelmorant::bench::Measure([&] {
      engine.Player()->Play();
      std::this_thread::sleep_for(std::chrono::seconds(10));
      engine.Player()->Pause();
    });
    state.SetIterationTime(cost.Wall);
  }
  state.counters["cpuPercent"] = 100.0 * cost.Cpu / cost.Wall;
  state.counters["wallSeconds"] = cost.Wall;
}
BENCHMARK(BM_EditPlayback10s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
