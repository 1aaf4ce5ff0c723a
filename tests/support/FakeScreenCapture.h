#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Event.h"
#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/time/Ticks.h"
#include "model/time/TimeSpan.h"
#include "viewmodels/screen/CapturePickerViewModel.h"
#include "viewmodels/screen/IScreenCapture.h"

namespace pelmorant::testing {

// A recording whose Stop can be held until the test lets it go.
class FakeScreenRecording final : public IScreenRecording {
 public:
  explicit FakeScreenRecording(std::string path) : path_(std::move(path)) {}

  Event<Result<std::string>, std::string>& StoppedByItself() override { return stoppedByItself_; }
  Event<std::string>& AudioLost() override { return audioLost_; }
  Event<float>& MicrophoneLevel() override { return level_; }
  const std::string& Path() const override { return path_; }
  bool HasStopped() const override { return stoppedAlready; }
  TimeSpan Elapsed() const override { return elapsed; }

  Result<std::string> Stop() override {
    std::unique_lock lock(mutex_);
    ++stops_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    if (error) return Result<std::string>::Fail(*error);
    return Result<std::string>::Success(path_);
  }

  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void WaitForStop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stops_ > 0; });
  }
  int Stops() {
    std::lock_guard lock(mutex_);
    return stops_;
  }

  bool stoppedAlready = false;
  std::optional<std::string> error;
  TimeSpan elapsed{65 * kTicksPerSecond};

 private:
  std::string path_;
  Event<Result<std::string>, std::string> stoppedByItself_;
  Event<std::string> audioLost_;
  Event<float> level_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int stops_ = 0;
};

// A capture service that picks (or cancels) by itself and starts what the test prepared.
class FakeScreenCapture final : public IScreenCapture {
 public:
  FakeScreenCapture(IExecutor& ui, std::string defaultFolder) : ui_(ui), defaultFolder_(std::move(defaultFolder)) {}

  std::vector<CaptureCandidate> ListTargets() override { return targets; }
  void ShowPicker(std::shared_ptr<CapturePickerViewModel> picker) override {
    ++pickers;
    shownPicker = picker;
    if (holdPick) return;
    if (cancelPick) {
      picker->Choice().Complete(std::nullopt);
      return;
    }
    if (!picker->Selected()) picker->SetSelected(picker->Items().front());
    picker->Confirm();
  }
  Task<std::optional<CaptureCandidate>> ChoosePartAsync() override { co_return std::nullopt; }
  Task<Result<std::shared_ptr<IScreenRecording>>> StartAsync(ScreenRecordingChoice choice, CaptureCandidate) override {
    choices.push_back(choice);
    if (startGate) {
      Task<bool> wait = startGate->WaitAsync(ui_);
      co_await std::move(wait);
    }
    if (startError) co_return Result<std::shared_ptr<IScreenRecording>>::Fail(*startError);
    co_return Result<std::shared_ptr<IScreenRecording>>::Success(next);
  }
  Result<std::vector<Microphone>> ListMicrophones() override {
    ++listings;
    return Result<std::vector<Microphone>>::Success(mics);
  }
  std::optional<std::string> DefaultMicrophoneId() override { return defaultMic; }
  std::shared_ptr<void> WatchMicrophoneLevel(std::optional<std::string>, std::function<void(float)> onLevel) override {
    auto meter = std::make_shared<std::function<void(float)>>(std::move(onLevel));
    meter_ = meter;
    return meter;
  }
  // Whether a level meter runs: its handle is still held.
  bool Metering() const { return !meter_.expired(); }
  // The running meter reports `level`, as the audio thread would.
  void ReportLevel(float level) const {
    if (const auto meter = meter_.lock()) (*meter)(level);
  }
  // 300, 450 and 600 MB for the three qualities.
  std::int64_t EstimateBytesPer10Minutes(std::int32_t qualityIndex, std::int32_t, bool) override {
    return 150'000'000LL * (qualityIndex + 2);
  }
  std::string DefaultFolder() const override { return defaultFolder_; }
  void OpenMicrophonePrivacySettings() override { ++privacyOpenings; }
  void Reveal(const std::string& path) override { revealed.push_back(path); }
  Result<> Open(const std::string& path) override {
    opened.push_back(path);
    return Result<>::Success();
  }
  void OpenFolder(const std::string&) override {}

  static inline const CaptureCandidate kDisplay{7, ScreenTarget{.Name = "Screen 1",
                                                                .Monitor = "DP-1",
                                                                .Program = std::nullopt,
                                                                .X = 0,
                                                                .Y = 0,
                                                                .Width = 1920,
                                                                .Height = 1080,
                                                                .Part = std::nullopt}};

  std::vector<CaptureCandidate> targets{kDisplay};
  bool cancelPick = false;
  // The picker stays open (shownPicker) until the test or the caller completes it.
  bool holdPick = false;
  std::shared_ptr<CapturePickerViewModel> shownPicker;
  int pickers = 0;
  int listings = 0;
  int privacyOpenings = 0;
  std::optional<std::string> startError;
  std::shared_ptr<FakeScreenRecording> next;
  std::shared_ptr<OneShotResult<bool>> startGate;
  std::vector<ScreenRecordingChoice> choices;
  std::vector<Microphone> mics;
  std::optional<std::string> defaultMic;
  std::vector<std::string> revealed;
  std::vector<std::string> opened;

 private:
  IExecutor& ui_;
  std::string defaultFolder_;
  std::weak_ptr<std::function<void(float)>> meter_;
};

}  // namespace pelmorant::testing
