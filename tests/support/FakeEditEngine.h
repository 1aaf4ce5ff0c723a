#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "model/time/Ticks.h"
#include "viewmodels/edit/IEditEngine.h"

namespace pelmorant::testing {

// An edit engine whose probes and thumbnails answer from tables, at once or, while held, when
// the test finishes them. Its tasks complete on `resumeOn` (the test's UI dispatcher) and every
// call is recorded. Not thread-safe: the test's thread uses it.
class FakeEditEngine final : public IEditEngine {
 public:
  struct ThumbnailRequest {
    std::string Path;
    TimeSpan At{};
    std::int32_t Width = 0;
    std::int32_t Height = 0;
  };

  explicit FakeEditEngine(IExecutor& resumeOn) : resumeOn_(resumeOn) {}

  // A 10 s 1920 x 1080 video with sound, unless Probes names the path; `extraTicks` lengthens it.
  static FootageProbe Video(std::int64_t seconds = 10, std::int32_t width = 1920, std::int32_t height = 1080,
                            std::int64_t extraTicks = 0) {
    FootageProbe probe;
    probe.Length = TimeSpan(seconds * kTicksPerSecond + extraTicks);
    probe.Width = width;
    probe.Height = height;
    probe.HasSound = true;
    return probe;
  }
  static FootageProbe Sound(std::int64_t seconds = 10) {
    FootageProbe probe;
    probe.Length = TimeSpan(seconds * kTicksPerSecond);
    probe.HasSound = true;
    return probe;
  }
  // The bytes a thumbnail of the path gets.
  static std::vector<std::uint8_t> ThumbnailOf(const std::string& path) { return {path.begin(), path.end()}; }

  std::map<std::string, FootageProbe> Probes;
  // While set, probes and thumbnails wait for Finish or Fail.
  bool HoldProbes = false;
  bool HoldThumbnails = false;

  // The paths of every probe and thumbnail asked for, in order, and every other call by name.
  std::vector<std::string> Calls;
  std::vector<ThumbnailRequest> Thumbnails;

  // Ends the oldest held probe or thumbnail of `path` with its answer, or with a failure.
  void FinishProbe(const std::string& path) { Take(probes_, path)->Done.Complete([this, path] { return Answer(path); }); }
  void FailProbe(const std::string& path, std::string message) {
    Take(probes_, path)->Done.Complete([message]() -> FootageProbe { throw std::runtime_error(message); });
  }
  void FinishThumbnail(const std::string& path) {
    Take(thumbnails_, path)->Done.Complete([path] { return ThumbnailOf(path); });
  }
  void FailThumbnail(const std::string& path, std::string message) {
    Take(thumbnails_, path)->Done.Complete([message]() -> std::vector<std::uint8_t> { throw std::runtime_error(message); });
  }
  // While set, seeks wait for FinishSeek and loads for FinishLoad; loads fail while FailLoads is
  // set.
  bool HoldSeeks = false;
  bool HoldLoads = false;
  bool FailLoads = false;
  void FinishLoad() { FinishOldest(loads_); }
  std::size_t HeldLoads() const { return loads_.size(); }
  void FinishSeek() { FinishOldest(seeks_); }
  std::size_t HeldSeeks() const { return seeks_.size(); }
  // The calls that start with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : Calls) {
      if (call.starts_with(prefix)) found.push_back(call);
    }
    return found;
  }
  std::size_t HeldProbes() const { return probes_.size(); }
  std::size_t HeldThumbnails() const { return thumbnails_.size(); }

  Task<FootageProbe> ProbeAsync(std::string path) override {
    Calls.push_back("Probe " + path);
    if (!HoldProbes) return Now<FootageProbe>([this, path] { return Answer(path); });
    return Held(probes_, path);
  }
  Task<std::vector<std::uint8_t>> ThumbnailAsync(std::string path, TimeSpan at, std::int32_t width,
                                                 std::int32_t height) override {
    Calls.push_back("Thumbnail " + path);
    Thumbnails.push_back({path, at, width, height});
    if (!HoldThumbnails) return Now<std::vector<std::uint8_t>>([path] { return ThumbnailOf(path); });
    return Held(thumbnails_, path);
  }

  // Exports report 0.5 and then write "video" into their file; while HoldExports is set they
  // wait for FinishExport first. A requested cancellation ends one without its file, as does
  // ExportFailure (thrown); ExportWritesNothing leaves out the file of a successful one.
  bool HoldExports = false;
  std::optional<std::string> ExportFailure;
  bool ExportWritesNothing = false;
  void FinishExport() { FinishOldest(exports_); }
  std::size_t HeldExports() const { return exports_.size(); }
  std::vector<std::optional<ShrinkPlan>> ExportPlans;
  std::vector<std::stop_token> ExportCancellations;

  Task<void> ExportAsync(Project, std::string path, RecordingQuality, std::int32_t, FractionProgress progress,
                         std::stop_token cancellation, std::optional<ShrinkPlan> plan) override {
    Calls.push_back("Export " + path);
    ExportPlans.push_back(plan);
    ExportCancellations.push_back(cancellation);
    return Exporting(std::move(path), std::move(progress), std::move(cancellation));
  }
  Task<void> TryDeleteAsync(std::string path) override { return Record("TryDelete " + path); }
  Task<void> LoadAsync(std::optional<Project> project) override {
    if (FailLoads) return Failing("Load", "The preview did not open: DecodingError bad");
    std::string call = project ? "Load " + project->Name : std::string("Load none");
    if (!HoldLoads) return Record(std::move(call));
    Calls.push_back(std::move(call));
    return HeldUntilFinished(loads_);
  }
  Task<void> SeekAsync(TimeSpan position) override {
    Calls.push_back("Seek " + std::to_string(position.count()));
    if (!HoldSeeks) return Record("");
    return HeldUntilFinished(seeks_);
  }
  Task<void> PlayIntoAsync(TimeSpan target) override { return Record("PlayInto " + std::to_string(target.count())); }
  void Play() override { Calls.push_back("Play"); }
  void RaisePlayback(TimeSpan position, bool playing) { playbackChanged_.Raise(position, playing); }
  void Pause() override { Calls.push_back("Pause"); }
  Event<TimeSpan, bool>& PlaybackChanged() override { return playbackChanged_; }
  std::shared_ptr<const PreviewPicture> LatestPicture() const override { return nullptr; }
  Event<>& PictureReady() override { return pictureReady_; }
  void SetPictureBound(PixelSize bound) override { PictureBound = bound; }
  PixelSize PictureBound;
  bool IsClosed() const override { return closed_; }
  // Disposing fails with DisposeFailure when set (the engine is closed all the same).
  std::optional<std::string> DisposeFailure;
  Task<void> DisposeAsync() override {
    closed_ = true;
    if (DisposeFailure) return Failing("Dispose", *DisposeFailure);
    return Record("Dispose");
  }

 private:
  template <typename T>
  using Finish = std::function<T()>;
  template <typename T>
  struct Pending {
    std::string Path;
    OneShotResult<Finish<T>> Done;
  };
  template <typename T>
  using PendingList = std::vector<std::shared_ptr<Pending<T>>>;

  FootageProbe Answer(const std::string& path) const {
    const auto found = Probes.find(path);
    return found == Probes.end() ? Video() : found->second;
  }

  // The oldest held entry of the path, no longer held; its waiter shares what it waits on.
  template <typename T>
  static std::shared_ptr<Pending<T>> Take(PendingList<T>& pending, const std::string& path) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if ((*it)->Path != path) continue;
      std::shared_ptr<Pending<T>> taken = *it;
      pending.erase(it);
      return taken;
    }
    throw std::logic_error("nothing held for " + path);
  }

  // Completes on the dispatcher, as a real engine completes on its own threads.
  template <typename T>
  Task<T> Now(Finish<T> finish) {
    co_await ResumeOn(resumeOn_);
    co_return finish();
  }
  template <typename T>
  Task<T> Held(PendingList<T>& pending, std::string path) {
    auto entry = std::make_shared<Pending<T>>();
    entry->Path = std::move(path);
    pending.push_back(entry);
    const Finish<T> finish = co_await entry->Done.WaitAsync(resumeOn_);
    co_return finish();
  }
  Task<void> Record(std::string call) {
    if (!call.empty()) Calls.push_back(std::move(call));
    co_await ResumeOn(resumeOn_);
  }
  Task<void> Failing(std::string call, std::string message) {
    Calls.push_back(std::move(call));
    co_await ResumeOn(resumeOn_);
    throw std::runtime_error(message);
  }
  Task<void> Exporting(std::string path, FractionProgress progress, std::stop_token cancellation) {
    if (HoldExports) co_await HeldUntilFinished(exports_);
    co_await ResumeOn(resumeOn_);
    progress(0.5);
    if (cancellation.stop_requested()) throw OperationCanceled();
    if (ExportFailure) throw std::runtime_error(*ExportFailure);
    if (!ExportWritesNothing) std::ofstream(path) << "video";
  }
  static void FinishOldest(std::vector<std::shared_ptr<OneShotResult<bool>>>& held) {
    std::shared_ptr<OneShotResult<bool>> oldest = held.front();
    held.erase(held.begin());
    oldest->Complete(true);
  }
  Task<void> HeldUntilFinished(std::vector<std::shared_ptr<OneShotResult<bool>>>& held) {
    auto entry = std::make_shared<OneShotResult<bool>>();
    held.push_back(entry);
    co_await entry->WaitAsync(resumeOn_);
  }

  IExecutor& resumeOn_;
  PendingList<FootageProbe> probes_;
  PendingList<std::vector<std::uint8_t>> thumbnails_;
  std::vector<std::shared_ptr<OneShotResult<bool>>> seeks_;
  std::vector<std::shared_ptr<OneShotResult<bool>>> loads_;
  std::vector<std::shared_ptr<OneShotResult<bool>>> exports_;
  Event<TimeSpan, bool> playbackChanged_;
  Event<> pictureReady_;
  bool closed_ = false;
};

}  // namespace pelmorant::testing
