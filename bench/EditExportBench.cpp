#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/MediaBenchUtil.h"
#include "engine/edit/EditEngine.h"
#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"

namespace {

using pelmorant::bench::Cost;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;

constexpr std::int64_t kExportBenchSecond = 10'000'000;

// The project's media, made once per run: a 1080p30 picture of 12 s, a 640x360 picture of 8 s
// and 20 s of sound.
const std::filesystem::path& ExportBenchMedia() {
  static const std::filesystem::path folder = [] {
    const auto& media = MediaFolder();
    pelmorant::bench::RunFfmpeg(
        "-f lavfi -i testsrc2=s=1920x1080:r=30:d=12 -pix_fmt yuv420p -c:v libx264 -preset veryfast " +
        Quote(media / "main.mp4"));
    pelmorant::bench::RunFfmpeg(
        "-f lavfi -i testsrc=s=640x360:r=30:d=8 -pix_fmt yuv420p -c:v libx264 -preset veryfast " +
        Quote(media / "upper.mp4"));
    pelmorant::bench::RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 -ac 2 -c:a aac " +
                                Quote(media / "tone.m4a"));
    return media;
  }();
  return folder;
}

pelmorant::Segment ExportBenchPiece(std::string id, std::string footage, std::string track, double start, double length,
                                    double inPoint) {
  pelmorant::Segment segment;
  segment.Id = std::move(id);
  segment.FootageId = std::move(footage);
  segment.TrackId = std::move(track);
  segment.Start = pelmorant::TimeSpan(std::int64_t(start * kExportBenchSecond));
  segment.Length = pelmorant::TimeSpan(std::int64_t(length * kExportBenchSecond));
  segment.InPoint = pelmorant::TimeSpan(std::int64_t(inPoint * kExportBenchSecond));
  return segment;
}

// 20 s: two trimmed main pieces, an upper picture at opacity 0.8 from 2 s to 10 s, a sound track.
pelmorant::Project ExportBenchProject() {
  using namespace pelmorant;
  const auto& media = ExportBenchMedia();
  Project project;
  project.Id = "bench";
  project.Name = "Bench";
  project.Footage = std::make_shared<const std::vector<Footage>>(std::vector<Footage>{
      {"m", (media / "main.mp4").string(), FootageKind::Video, TimeSpan(12 * kExportBenchSecond), 1920, 1080, false},
      {"u", (media / "upper.mp4").string(), FootageKind::Video, TimeSpan(8 * kExportBenchSecond), 640, 360, false},
      {"s", (media / "tone.m4a").string(), FootageKind::Sound, TimeSpan(20 * kExportBenchSecond), 0, 0, true}});
  project.Tracks = std::make_shared<const std::vector<Track>>(std::vector<Track>{
      {"v", TrackKind::Video, false}, {"o", TrackKind::Video, false}, {"a", TrackKind::Audio, false}});
  Segment upper = ExportBenchPiece("3", "u", "o", 2, 8, 0);
  upper.Place = PixelRect{1200, 600, 640, 360};
  upper.Opacity = 0.8;
  project.Segments = std::make_shared<const std::vector<Segment>>(
      std::vector<Segment>{ExportBenchPiece("1", "m", "v", 0, 10, 1), ExportBenchPiece("2", "m", "v", 10, 10, 0.5),
                           upper, ExportBenchPiece("4", "s", "a", 0, 20, 0)});
  return project;
}

// The ffmpeg program running the same composition as a filter graph with the same encoder
// settings (libx264 veryfast at 6 Mbit/s, AAC at 192 kbit/s).
const Cost& ExportBenchFfmpegCost() {
  static const Cost cost = [] {
    const auto& media = ExportBenchMedia();
    const std::string main = Quote(media / "main.mp4");
    return pelmorant::bench::BestFfmpegCost(
        "-i " + main + " -i " + main + " -i " + Quote(media / "upper.mp4") + " -i " + Quote(media / "tone.m4a") +
            " -filter_complex \"[0:v]trim=1:11,setpts=PTS-STARTPTS[a];[1:v]trim=0.5:10.5,setpts=PTS-STARTPTS[b];"
            "[a][b]concat=n=2:v=1:a=0[m];[2:v]setpts=PTS-STARTPTS+2/TB,format=yuva420p,colorchannelmixer=aa=0.8[u];"
            "[m][u]overlay=1200:600:eof_action=pass,format=nv12[v];[3:a]atrim=0:20,aresample=48000[s]\" "
            "-map [v] -map [s] -r 30 -c:v libx264 -preset veryfast -b:v 6M -c:a aac -b:a 192k " +
            Quote(media / "ffmpeg.mp4"),
        1);
  }();
  return cost;
}

// Our export of the 20 s 1080p30 project; "xFfmpegWall" is its wall time as a multiple of the
// ffmpeg program's (the goal is at most 1.2) and "xFfmpegCpu" the same for processor time.
void BM_EditExport1080p30(benchmark::State& state) {
  const pelmorant::Project project = ExportBenchProject();
  pelmorant::ThreadPool pool(1);
  pelmorant::SystemClock clock;
  int run = 0;
  Cost last{};
  for (auto _ : state) {
    const auto target = MediaFolder() / ("ours" + std::to_string(run++) + ".mp4");
    last = pelmorant::bench::Measure([&] {
      pelmorant::SyncWait(pelmorant::EditEngine::ExportAsync(project, target, pelmorant::RecordingQuality::Balanced, 30,
                                                             {}, {}, std::nullopt, pool, clock));
    });
    state.SetIterationTime(last.Wall);
  }
  const Cost& ffmpeg = ExportBenchFfmpegCost();
  state.counters["xFfmpegWall"] = last.Wall / ffmpeg.Wall;
  state.counters["xFfmpegCpu"] = last.Cpu / ffmpeg.Cpu;
  state.counters["ffmpegWallSeconds"] = ffmpeg.Wall;
}
BENCHMARK(BM_EditExport1080p30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
