#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/live/ILiveSource.h"
#include "model/frames/Nv12Frame.h"
#include "platform/timing/WaitableTimer.h"
#include "support/PatternFrames.h"

namespace pelmorant::testing {

// A Live Source that the test drives: frames and failures arrive when the test sends them, on
// the test's thread.
class FakeLiveSource final : public ILiveSource {
 public:
  using Replacement = std::function<std::shared_ptr<ILiveSource>()>;

  explicit FakeLiveSource(std::string name = "Fake source") : name_(std::move(name)) {}

  std::string Name() const override { return name_; }

  std::shared_ptr<ILiveSource> CreateReplacement() override {
    std::lock_guard lock(mutex_);
    return replacement_ ? replacement_() : nullptr;
  }

  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (throwOnStart_) std::rethrow_exception(throwOnStart_);
    if (failStart_) return Result<>::Fail(*failStart_);
    onFrame_ = std::move(onFrame);
    onFailure_ = std::move(onFailure);
    return Result<>::Success();
  }

  void DisposeAsync() override {
    std::lock_guard lock(mutex_);
    ++disposals_;
    if (keepSendingAfterRelease_) return;
    onFrame_ = nullptr;
    onFailure_ = nullptr;
  }

  void FailStartWith(std::string text) { failStart_ = std::move(text); }
  void ThrowOnStart(std::string text) { ThrowOnStart(std::make_exception_ptr(std::runtime_error(text))); }
  void ThrowOnStart(std::exception_ptr error) { throwOnStart_ = std::move(error); }
  // What CreateReplacement gives; none by default.
  void ReplaceWith(Replacement replacement) {
    std::lock_guard lock(mutex_);
    replacement_ = std::move(replacement);
  }
  // Keeps its handlers when released, as a source whose last frame is still on its way.
  void KeepSendingAfterRelease() { keepSendingAfterRelease_ = true; }

  // Sends pattern frame `seed`.
  void Send(std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    const auto frame = frames_.Frame(seed);
    if (onFrame_) onFrame_(Nv12View::FromFrame(frame));
  }
  void Fail(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (onFailure_) onFailure_(text);
  }
  int Starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  int Disposals() {
    std::lock_guard lock(mutex_);
    return disposals_;
  }

 private:
  const std::string name_;
  std::mutex mutex_;
  PatternFrames frames_;
  LiveFrameHandler onFrame_;
  LiveFailureHandler onFailure_;
  Replacement replacement_;
  std::optional<std::string> failStart_;
  std::exception_ptr throwOnStart_;
  bool keepSendingAfterRelease_ = false;
  int starts_ = 0;
  int disposals_ = 0;
};

// A Live Source of flat frames (every luma byte `luma`, neutral chroma), sent when the test asks.
class FlatLiveSource final : public ILiveSource {
 public:
  explicit FlatLiveSource(std::uint8_t luma) : frame_(kNv12FrameBytes, 128) {
    std::fill_n(frame_.begin(), kNv12LumaBytes, luma);
  }
  std::string Name() const override { return "Flat"; }
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler) override {
    std::lock_guard lock(mutex_);
    onFrame_ = std::move(onFrame);
    return Result<>::Success();
  }
  void DisposeAsync() override {
    std::lock_guard lock(mutex_);
    onFrame_ = nullptr;
  }
  void Send() {
    std::lock_guard lock(mutex_);
    if (onFrame_) onFrame_(Nv12View::FromFrame(frame_));
  }

 private:
  std::mutex mutex_;
  LiveFrameHandler onFrame_;
  std::vector<std::uint8_t> frame_;
};

// A Live Source that sends frames 30 times a second on its own thread: frame 1, 2, 3, ... of
// `frameOf` (pattern frames unless told otherwise).
class PacedPatternSource final : public ILiveSource {
 public:
  using FrameOf = std::function<std::span<const std::uint8_t>(std::uint64_t)>;

  explicit PacedPatternSource(FrameOf frameOf = nullptr)
      : frameOf_(frameOf ? std::move(frameOf) : [this](std::uint64_t seed) { return frames_.Frame(seed); }) {}
  ~PacedPatternSource() override { DisposeAsync(); }
  std::string Name() const override { return "Paced pattern"; }
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler) override {
    thread_ = std::jthread([this, onFrame = std::move(onFrame)](std::stop_token stop) {
      WaitableTimer timer;
      for (std::uint64_t seed = 1; !stop.stop_requested(); ++seed) {
        const auto frame = frameOf_(seed);
        onFrame(Nv12View::FromFrame(frame));
        timer.Wait(333'333);
      }
    });
    return Result<>::Success();
  }
  void DisposeAsync() override {
    if (thread_.joinable()) {
      thread_.request_stop();
      thread_.join();
    }
  }

 private:
  PatternFrames frames_;
  FrameOf frameOf_;
  std::jthread thread_;
};

}  // namespace pelmorant::testing
