#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"
#include "model/time/TimeProvider.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant::bench {
namespace {

constexpr int kFootageBenchCopies = 20;

// Twenty copies of a one-minute 1080p30 H.264 clip, made once per run.
const std::vector<std::string>& FootageBenchClips() {
  static const std::vector<std::string> clips = [] {
    const std::filesystem::path first = MediaFolder() / "minute-0.mp4";
    RunFfmpeg("-f lavfi -i testsrc2=s=1920x1080:r=30:d=60 -pix_fmt yuv420p -c:v libx264 -preset veryfast " +
              Quote(first));
    std::vector<std::string> paths{first.string()};
    for (int i = 1; i < kFootageBenchCopies; ++i) {
      const std::filesystem::path copy = MediaFolder() / ("minute-" + std::to_string(i) + ".mp4");
      std::filesystem::copy_file(first, copy, std::filesystem::copy_options::overwrite_existing);
      paths.push_back(copy.string());
    }
    return paths;
  }();
  return clips;
}

// The ffmpeg program making the same twenty 160 x 90 thumbnails at 1 s, one after another.
double FfmpegTwentyThumbnailsSeconds() {
  const auto start = std::chrono::steady_clock::now();
  int i = 0;
  for (const std::string& clip : FootageBenchClips()) {
    RunFfmpeg("-ss 1 -i " + Quote(clip) + " -frames:v 1 -s 160x90 " +
              Quote(MediaFolder() / ("ffmpeg-" + std::to_string(i++) + ".jpg")));
  }
  return SecondsSince(start);
}

// The main view model adding the twenty clips to a new project, from the call until every
// thumbnail is in the footage list (a fresh view model each time, so nothing is cached), over
// the program's edit engine and its pool of two threads. "xFfmpeg" is that time as a multiple of
// the ffmpeg program's in the same iteration (the goal is at most 1.0).
void BM_EditAddTwentyClipsUntilThumbnailed(benchmark::State& state) {
  const std::vector<std::string>& clips = FootageBenchClips();
  testing::TempFolder folder;
  auto engine = StartBenchEngine(folder.Path());
  {
    auto ui = std::make_shared<ManualDispatcher>();
    auto pool = std::make_shared<ThreadPool>(2);
    SystemClock clock;
    auto host = std::make_shared<testing::TestEngineHost>(engine, pool, folder / "ai");
    double ours = 0, ffmpeg = 0;
    int run = 0;
    for (auto _ : state) {
      const std::filesystem::path data = folder / ("data" + std::to_string(run++));
      auto vm = MainViewModel::Create(host, nullptr, data, folder / "program", std::make_shared<SystemTimeProvider>(),
                                      ui, pool);
      vm->SetEditEngine(std::make_shared<EditEngineAdapter>(*pool, clock, [](const std::string&) {}));
      if (!vm->NewEditProject("Bench")) state.SkipWithError("no project");
      const auto thumbnailed = [&] {
        const auto& rows = vm->EditFootage()->Items();
        if (rows.size() != clips.size()) return false;
        for (const auto& row : rows) {
          if (!row->Thumbnail) return false;
        }
        return true;
      };
      const auto start = std::chrono::steady_clock::now();
      StartDetached(vm->AddEditFootageAsync(clips, false), [](std::exception_ptr) {});
      ui->RunUntil(thumbnailed);
      ours = SecondsSince(start);
      state.SetIterationTime(ours);
      ffmpeg = FfmpegTwentyThumbnailsSeconds();
      ui->RunPending();
    }
    state.counters["ffmpegSeconds"] = ffmpeg;
    state.counters["xFfmpeg"] = ours / ffmpeg;
  }
  engine->DisposeAsync().Wait();
}
BENCHMARK(BM_EditAddTwentyClipsUntilThumbnailed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelmorant::bench
