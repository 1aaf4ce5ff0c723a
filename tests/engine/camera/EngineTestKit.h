#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/camera/EngineServices.h"
#include "engine/camera/PelmorantEngine.h"
#include "engine/live/ILiveSource.h"
#include "model/feed/MappedOutputFeed.h"
#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedReader.h"
#include "model/frames/Nv12Frame.h"
#include "model/time/Clocks.h"
#include "model/time/Ticks.h"
#include "platform/timing/WaitableTimer.h"
#include "support/EngineClocks.h"
#include "support/FakeLiveSources.h"
#include "support/PatternFrames.h"
#include "support/TempFolder.h"

namespace pelmorant::testing {

inline constexpr auto kWaitCap = std::chrono::seconds(20);

// Polls `done` until it holds (true) or the cap passes (false).
inline bool WaitUntil(const std::function<bool()>& done) {
  WaitableTimer timer;
  const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    timer.Wait(10'000);
  }
  return true;
}

// Every line the engine logs.
class LogLines {
 public:
  PelmorantEngine::Log Callback() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool Contains(const std::string& text) {
    for (const auto& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline const char* SwitchStateName(SwitchState state) {
  switch (state) {
    case SwitchState::Live:
      return "Live";
    case SwitchState::SwitchingToStandIn:
      return "SwitchingToStandIn";
    case SwitchState::StandIn:
      return "StandIn";
    case SwitchState::SwitchingToLive:
      return "SwitchingToLive";
  }
  return "?";
}

// The engine's switch states, status changes and messages as "state StandIn", "status Ok",
// "LiveSource: text", "Problem: text", in the order raised.
class EngineEvents {
 public:
  explicit EngineEvents(PelmorantEngine& engine) {
    engine.StateChanged.Subscribe([this](SwitchState state) { Add(std::string("state ") + SwitchStateName(state)); });
    engine.LiveStatusChanged.Subscribe([this](LiveSourceStatus status) { Add("status " + ToString(status)); });
    engine.Error.Subscribe([this](const EngineMessage& message) {
      Add((message.Kind == EngineMessageKind::LiveSource ? "LiveSource: " : "Problem: ") + message.Text);
    });
  }

  void Add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }

  // Waits until `event` was raised; whether it was within the cap.
  bool WaitForEvent(const std::string& event) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitCap,
                             [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
  }

  // The switch states raised so far, once `count` of them were (or the cap passed).
  std::vector<std::string> WaitForStates(std::size_t count) {
    const auto states = [&] {
      std::vector<std::string> found;
      for (const auto& event : events_) {
        if (event.rfind("state ", 0) == 0) found.push_back(event);
      }
      return found;
    };
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitCap, [&] { return states().size() >= count; });
    return states();
  }

  // The events raised so far.
  std::vector<std::string> Raised() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Waits until `count` events were raised; all of them, also when fewer came within the cap.
  std::vector<std::string> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitCap, [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// What the engine's Output Feed holds, read the way other processes read it.
class FeedView {
 public:
  explicit FeedView(const std::string& name) : frame_(kNv12FrameBytes) {
    if (auto section = SharedSection::Open(name, SharedAccess::ReadOnly)) {
      feed_.emplace(std::move(*section), SharedAccess::ReadOnly);
    }
  }

  bool Open() const { return feed_.has_value(); }

  struct Snapshot {
    FrameReadStatus Status;
    std::optional<std::uint8_t> Seed;
    std::int64_t Timestamp;
    std::uint64_t Sequence;
  };

  // Reads the frame at the reader's `now` (UTC ticks).
  Snapshot Read(std::int64_t now) {
    const auto mapping = feed_->Span();
    const auto status = OutputFeedReader::Read(mapping, frame_, kNv12Pitch, now);
    return Snapshot{status, PatternFrames::SeedOf(frame_), Field<std::int64_t>(OutputFeedLayout::kTimestampOffset),
                    Field<std::uint64_t>(OutputFeedLayout::kSequenceOffset)};
  }

  // Reads until `done` holds for a snapshot or the cap passes; the last snapshot.
  Snapshot WaitUntil(const std::function<std::int64_t()>& now, const std::function<bool(const Snapshot&)>& done) {
    WaitableTimer timer;
    const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
    for (;;) {
      const Snapshot snapshot = Read(now());
      if (done(snapshot) || std::chrono::steady_clock::now() > deadline) return snapshot;
      timer.Wait(10'000);
    }
  }

  const std::vector<std::uint8_t>& Frame() const { return frame_; }

 private:
  template <typename T>
  T Field(std::size_t offset) const {
    T value;
    std::memcpy(&value, feed_->Span().data() + offset, sizeof value);
    return value;
  }

  std::optional<MappedOutputFeed> feed_;
  std::vector<std::uint8_t> frame_;
};

// Options for a test engine: a private data folder and no virtual camera.
inline EngineOptions TestOptions(const TempFolder& folder) {
  EngineOptions options;
  options.DataFolder = folder.Path();
  options.FaceModelsFolder = folder / "models";
  options.CreateVirtualCamera = false;
  return options;
}

// A virtual camera that counts its removals, and fails them when told.
class CountingCamera final : public IVirtualCamera {
 public:
  CountingCamera(std::shared_ptr<std::atomic<int>> disposals, bool fails)
      : disposals_(std::move(disposals)), fails_(fails) {}
  void Dispose() override {
    ++*disposals_;
    if (fails_) throw std::runtime_error("the camera host did not answer");
  }

 private:
  std::shared_ptr<std::atomic<int>> disposals_;
  bool fails_;
};

// An engine on a driven source whose ticks the test runs by hand on clocks it moves.
struct SteppedEngine {
  TempFolder folder;
  ManualClocks clocks;
  LogLines log;
  std::shared_ptr<FakeLiveSource> source = std::make_shared<FakeLiveSource>();
  std::shared_ptr<PelmorantEngine> engine;
  std::unique_ptr<EngineEvents> events;
  std::unique_ptr<FeedView> feed;

  SteppedEngine() {
    engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback(), clocks.Services()).Engine;
    events = std::make_unique<EngineEvents>(*engine);
    feed = std::make_unique<FeedView>(engine->FeedName());
  }
  ~SteppedEngine() {
    if (engine) engine->DisposeAsync().Wait();
  }

  // One frame period passes and a tick runs.
  void Tick() {
    clocks.Advance(333'333);
    engine->RunTick();
  }
};

}  // namespace pelmorant::testing
