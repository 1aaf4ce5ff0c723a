/*
 * Times editing work at the level of the main view model: moving and undoing a segment, scrubbing
 * the preview, and shutting down in the middle of an export. `TimelineBenchModel` supplies the
 * view model, and its tasks move on only while the benchmark thread runs the manual UI queue, so
 * asynchronous calls go through `Run`. Every benchmark takes its own clock readings and hands one
 * per iteration to `SetIterationTime`, which keeps preparation and checks inside the loop out of
 * the reported time. Medians of the collected samples become the counters, and a step that fails
 * marks the run with `SkipWithError`.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/edit/ProjectFiles.h"
#include "model/edit/Timeline.h"
#include "model/time/Clock.h"
#include "model/time/TimeProvider.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/preferences/AppPreferences.h"

namespace pelmorant::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Also fixes the middle index (500 / 2 = 250) and the move's target. It must stay at or below 600,
// the footage's length in seconds, for the last piece to lie within its footage.
constexpr int kTimelineBenchSegments = 500;

// Rounds to the nearest tick instead of cutting off, which matters for times such as 4 - 1/30 s
// that are later compared for equality.
TimeSpan TimelineBenchSeconds(double seconds) { return TimeSpan(std::llround(seconds * double(kTicksPerSecond))); }

// Sorts its own copy, so the caller's samples keep their order. `values` must not be empty. An
// even count gives the upper of the two middle values: of 30 samples, index 15, the 16th smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The main view model over a bench camera engine, a manual UI queue and a pool of two.
struct TimelineBenchModel {
  // The engine starts in the initialiser list, while the host and view model are made in the body,
  // by which time `ui` and `pool` have their default values.
  explicit TimelineBenchModel(const std::filesystem::path& data) : engine(StartBenchEngine(folder.Path())) {
    host = std::make_shared<testing::TestEngineHost>(engine, pool, folder / "ai");
    vm = MainViewModel::Create(host, nullptr, data, folder / "program", std::make_shared<SystemTimeProvider>(), ui,
                               pool);
  }
  // Takes things down from the outside in: the view model lets go of the host before the engine is
  // disposed, and the wait ends before the pool and the folder are destroyed as members.
  ~TimelineBenchModel() {
    vm.reset();
    host.reset();
    engine->DisposeAsync().Wait();
  }
  // Runs queued UI work on this thread until the task is done. Merely blocking on the task would
  // leave work posted to `ui` unrun, as nothing else here pumps that queue.
  void Run(Task<> task) {
    testing::RunToEnd(std::move(task), [this](const std::function<bool()>& done) { ui->RunUntil(done); });
  }

  // Must stay the first member: members are initialised in the order declared, and the engine's
  // initialiser reads this folder's path. It is also destroyed last.
  testing::TempFolder folder;
  std::shared_ptr<PelmorantEngine> engine;
  std::shared_ptr<ManualDispatcher> ui = std::make_shared<ManualDispatcher>();
  std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(2);
  std::shared_ptr<testing::TestEngineHost> host;
  std::shared_ptr<MainViewModel> vm;
};

// 500 one-second pieces of one footage after one another on the main track.
Project FiveHundredSegments(const std::filesystem::path& media) {
  Project project{.Id = ProjectFiles::NewId(), .Name = "Bench"};
  // Lists are shared pointers to constant vectors, so project states can hold the same list, which
  // `OwnBytes` relies on.
  project.Footage = std::make_shared<const std::vector<Footage>>(std::vector<Footage>{
      {.Id = "f", .Path = media.string(), .Length = TimelineBenchSeconds(600), .Width = 1920, .Height = 1080}});
  project.Tracks = std::make_shared<const std::vector<Track>>(std::vector<Track>{{"v", TrackKind::Video, false}});
  std::vector<Segment> segments;
  for (int i = 0; i < kTimelineBenchSegments; ++i) {
    // Start and in point are equal, so piece 250 sits at 250 s and plays its footage from 250 s to
    // 251 s. The pieces touch without gaps or overlaps.
    segments.push_back({.Id = ProjectFiles::NewId(),
                        .FootageId = "f",
                        .TrackId = "v",
                        .Start = TimelineBenchSeconds(i),
                        .InPoint = TimelineBenchSeconds(i),
                        .Length = TimelineBenchSeconds(1)});
  }
  project.Segments = std::make_shared<const std::vector<Segment>>(std::move(segments));
  return project;
}

// Capacities up to 15 count as text kept inside the string object, which `sizeof(T)` already
// covers. Above that the terminator is added: a capacity of 32 gives 33 bytes.
std::size_t HeapOf(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }

template <typename T>
std::size_t ListBytes(const ProjectList<T>& list) {
  // A null list costs nothing. Otherwise the reserved capacity is counted, not just the size,
  // since unused slots take memory too.
  if (!list) return 0;
  std::size_t bytes = sizeof(std::vector<T>) + list->capacity() * sizeof(T);
  for (const T& item : *list) {
    if constexpr (std::is_same_v<T, Segment>) {
      bytes += HeapOf(item.Id) + HeapOf(item.FootageId) + HeapOf(item.TrackId);
    } else if constexpr (std::is_same_v<T, Footage>) {
      bytes += HeapOf(item.Id) + HeapOf(item.Path);
    } else if constexpr (std::is_same_v<T, Track>) {
      bytes += HeapOf(item.Id);
    } else {
      // Reached for links, the remaining list type that `OwnBytes` passes in.
      bytes += item.Segments ? sizeof(std::vector<std::string>) + item.Segments->capacity() * sizeof(std::string) : 0;
    }
  }
  return bytes;
}

// The bytes of the lists that only `state` holds: those that neither `a` nor `b` shares with it.
template <typename T>
std::size_t OwnBytes(const ProjectList<T>& state, const ProjectList<T>& a, const ProjectList<T>& b) {
  // Compares pointers, not contents: two separate lists with equal items both count in full.
  return state == a || state == b ? 0 : ListBytes(state);
}
std::size_t OwnBytes(const Project& state, const Project& a, const Project& b) {
  return OwnBytes(state.Footage, a.Footage, b.Footage) + OwnBytes(state.Tracks, a.Tracks, b.Tracks) +
         OwnBytes(state.Segments, a.Segments, b.Segments) + OwnBytes(state.Links, a.Links, b.Links);
}

// Moving the middle one of 500 segments to the end through the main view model (the edit, the
// saved file, the rows and their notices) and undoing it, each against `ProjectFiles::Save` of
// that project alone ("xSaveMove", "xSaveUndo": medians, goal at most 1.5). "stepBytes" is what
// one undo step holds beyond the open project.
void BM_EditMoveAndUndoIn500Segments(benchmark::State& state) {
  testing::TempFolder data;
  const std::filesystem::path media = data / "clip.mp4";
  std::ofstream(media) << "media";
  const Project project = FiveHundredSegments(media);
  // Saved before the model exists, in the `Projects` folder of the data path it is given, so that
  // the project can then be opened by its id.
  if (!ProjectFiles::Save(data / "Projects", project).Ok()) state.SkipWithError("no project file");
  TimelineBenchModel model(data.Path());
  model.vm->InitializeEdit();
  model.vm->OpenEditProjectById(project.Id);
  if (!model.vm->OpenProject() || model.vm->OpenProject()->Id != project.Id) state.SkipWithError("not open");
  // A copy, so its id stays usable after the edits replace the project's lists.
  const Segment middle = Timeline::Items(project.Segments)[kTimelineBenchSegments / 2];
  const std::filesystem::path alone = data / "alone";
  std::vector<double> moves, undos, saves;
  std::size_t stepBytes = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    // The target of 510 s lies past the end of the last piece at 500 s.
    if (!model.vm->MoveEditSegment(middle.Id, "v", TimelineBenchSeconds(kTimelineBenchSegments + 10),
                                   TimeSpan::zero())) {
      state.SkipWithError("the move failed");
      break;
    }
    moves.push_back(SecondsSince(start));
    // Read after the move's time is taken and before the undo, while this step is still the newest
    // on the undo side.
    const EditStep& step = model.vm->EditHistoryOf(project.Id).Undo.back();
    // Lists shared with the open project add nothing. If a move replaced only the segments, just
    // the old segment list would count, while footage and tracks would add 0.
    stepBytes = OwnBytes(step.Before, step.After, *model.vm->OpenProject()) +
                OwnBytes(step.After, step.Before, *model.vm->OpenProject());
    start = Clock::now();
    // Besides being measured, the undo puts the piece back, so the next iteration moves it from
    // the same place.
    if (!model.vm->StepEdit(true)) {
      state.SkipWithError("the undo failed");
      break;
    }
    undos.push_back(SecondsSince(start));
    start = Clock::now();
    // Goes to a folder of its own, leaving the file that the view model saves untouched.
    if (!ProjectFiles::Save(alone, *model.vm->OpenProject()).Ok()) state.SkipWithError("no save");
    saves.push_back(SecondsSince(start));
    state.SetIterationTime(moves.back());
  }
  // No samples exist if setup failed or the first move did, and `Median` needs at least one.
  if (moves.empty()) return;
  state.counters["moveMs"] = Median(moves) * 1e3;
  state.counters["undoMs"] = Median(undos) * 1e3;
  state.counters["saveMs"] = Median(saves) * 1e3;
  state.counters["xSaveMove"] = Median(moves) / Median(saves);
  state.counters["xSaveUndo"] = Median(undos) / Median(saves);
  state.counters["stepBytes"] = double(stepBytes);
}
BENCHMARK(BM_EditMoveAndUndoIn500Segments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// A 1080p30 clip of 10 s with a key frame every 2 s, made once per run.
const std::filesystem::path& ScrubBenchClip() {
  static const std::filesystem::path clip = [] {
    const std::filesystem::path path = MediaFolder() / "scrub.mp4";
    // At 30 frames a second, `-g 60` puts key frames 2 s apart, and `-sc_threshold 0` stops the
    // encoder from adding others at scene changes.
    RunFfmpeg(
        "-f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -pix_fmt yuv420p -c:v libx264 -preset veryfast -g 60 "
        "-keyint_min 60 -sc_threshold 0 " +
        Quote(path));
    return path;
  }();
  return clip;
}

// Scrubbing the preview through the main view model over the program's edit engine: 50 seek
// requests 1/120 s apart from 0.5 s to just before the key frame at 4 s, from the last request
// until its frame is shown, against one paused seek to the same time alone ("xSeekAlone":
// medians, goal at most 1.5).
void BM_EditScrubToTheLastOf50At120Hz(benchmark::State& state) {
  const testing::PrivateSoundServer sound;
  testing::TempFolder data;
  TimelineBenchModel model(data.Path());
  SystemClock clock;
  auto adapter = std::make_shared<EditEngineAdapter>(*model.pool, clock, [](const std::string&) {});
  model.vm->SetEditEngine(adapter);
  model.vm->InitializeEdit();
  if (!model.vm->NewEditProject("Scrub")) state.SkipWithError("no project");
  model.Run(model.vm->AddEditFootageAsync({ScrubBenchClip().string()}, true));
  model.Run(model.vm->PendingWork());
  // The last frame before the key frame at 4 s, number 119. Decoding towards it from the key frame
  // at 2 s covers frames 60 to 119, the longest run this clip offers.
  const TimeSpan last = TimelineBenchSeconds(4.0 - 1.0 / 30.0);
  const auto shown = [&] {
    const auto picture = adapter->LatestPicture();
    return picture && picture->Time == last;
  };
  std::vector<double> scrubs, alone;
  for (auto _ : state) {
    // Moves away first, so that the timed seek cannot find its frame already shown. The scrub
    // below starts from the same 0.2 s for a fair comparison.
    model.vm->SeekEditPreview(TimelineBenchSeconds(0.2));
    model.Run(model.vm->PendingWork());
    auto start = Clock::now();
    model.vm->SeekEditPreview(last);
    model.Run(model.vm->PendingWork());
    alone.push_back(SecondsSince(start));
    if (!shown()) state.SkipWithError("the seek alone did not show its frame");

    model.vm->SeekEditPreview(TimelineBenchSeconds(0.2));
    model.Run(model.vm->PendingWork());
    const auto first = Clock::now();
    for (int i = 1; i <= 50; ++i) {
      // Due times count from `first`, not from the previous request, so delays do not add up:
      // request 25 is due at 208,333 µs and request 50 at 416,666 µs.
      const auto due = first + std::chrono::microseconds(i * 1'000'000 / 120);
      while (Clock::now() < due) {
        // UI work runs between requests, as it would in a live program, and the thread sleeps only
        // when the queue is empty.
        if (model.ui->RunPending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      // Request 25 asks for 2.2 s and request 49 for 3.832 s. The 50th takes `last` itself, as the
      // formula would give 3.9 s and `shown` would fail.
      model.vm->SeekEditPreview(i == 50 ? last : TimelineBenchSeconds(0.5 + 3.4 * i / 50.0));
    }
    // Restarted here so that the paced requests' 0.42 s stay out of the sample.
    start = Clock::now();
    model.Run(model.vm->PendingWork());
    scrubs.push_back(SecondsSince(start));
    if (!shown()) state.SkipWithError("the scrub did not end on its frame");
    state.SetIterationTime(scrubs.back());
  }
  // Disposed while the pool and clock it was given still exist.
  SyncWait(adapter->DisposeAsync());
  if (scrubs.empty()) return;
  state.counters["scrubMs"] = Median(scrubs) * 1e3;
  state.counters["aloneMs"] = Median(alone) * 1e3;
  state.counters["xSeekAlone"] = Median(scrubs) / Median(alone);
}
BENCHMARK(BM_EditScrubToTheLastOf50At120Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Quitting while a real export of the 10 s 1080p clip runs: from the start of ShutDownEditAsync,
// once the export has reported progress, until it has cancelled the export, waited for its end
// and disposed the engine ("shutdownMs": median).
void BM_EditShutDownDuringExport(benchmark::State& state) {
  const testing::PrivateSoundServer sound;
  std::vector<double> shutdowns;
  for (auto _ : state) {
    // Folder, model and adapter are made anew per iteration, because shutting down disposes the
    // edit engine.
    testing::TempFolder data;
    std::filesystem::create_directories(data / "recordings");
    AppPreferences preferences;
    preferences.ScreenRecording = ScreenRecordingSettings{.Folder = (data / "recordings").string()};
    // Must be on disk before the model starts up on this folder.
    if (!preferences.Save(data.Path()).Ok()) {
      state.SkipWithError("no preferences");
      break;
    }
    TimelineBenchModel model(data.Path());
    SystemClock clock;
    auto adapter = std::make_shared<EditEngineAdapter>(*model.pool, clock, [](const std::string&) {});
    model.vm->SetEditEngine(adapter);
    model.Run(model.vm->InitializeAsync());
    model.vm->SetEditShown(true);
    model.Run(model.vm->AddEditFootageAsync({ScrubBenchClip().string()}, true));
    model.Run(model.vm->PendingWork());
    if (!model.vm->ExportEdit()) {
      state.SkipWithError("the export did not start");
      break;
    }
    // The second condition ends the wait if the export stops before reporting any progress, which
    // would otherwise hang the benchmark.
    model.ui->RunUntil([&] { return model.vm->EditExportProgress() > 0 || !model.vm->EditExporting(); });
    const auto start = Clock::now();
    model.Run(model.vm->ShutDownEditAsync());
    shutdowns.push_back(SecondsSince(start));
    state.SetIterationTime(shutdowns.back());
    // Lets remaining work settle, untimed, before the status is read. An export that finished
    // before it could be cancelled shows another status and fails the run.
    model.Run(model.vm->PendingWork());
    if (model.vm->EditExportStatus() != "Export cancelled.") state.SkipWithError("the export was not cancelled");
  }
  if (shutdowns.empty()) return;
  state.counters["shutdownMs"] = Median(shutdowns) * 1e3;
}
BENCHMARK(BM_EditShutDownDuringExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelmorant::bench
