#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/ClipRecording.h"
#include "engine/camera/EngineSnapshot.h"
#include "engine/camera/FramePipeline.h"
#include "engine/camera/LatestFrame.h"
#include "engine/camera/LiveSupervisor.h"
#include "engine/camera/PendingEvents.h"
#include "engine/camera/StandIn.h"
#include "model/core/Mutex.h"
#include "model/core/Result.h"

namespace pelmorant {

// What a tick found, raised by the engine after the tick lock is left, in the order found.
struct TickReports {
  std::function<void(SwitchState)> StateChanged;
  std::function<void(LiveSourceStatus, const std::optional<std::string>&)> LiveStatusChanged;
  std::function<void(const std::string&)> Problem;
};

// The clocks a tick reads: the engine's monotonic time and the frames' UTC time, 100-ns ticks.
struct TickClocks {
  std::function<std::int64_t()> MonotonicNow;
  std::function<std::int64_t()> UtcNow;
};

// The state the tick works on, under the tick lock that this component alone holds: the Live
// Source's status, the Stand-In and the Clip recording. Its Tick is the body of one tick; its
// other operations are the engine's short swaps under the same lock. Each publishes the
// snapshot that the engine's getters read, and events go to the pending list.
class TickState {
 public:
  TickState(std::shared_ptr<ILiveSource> source, std::int32_t fadeTicks, TickClocks clocks, TickReports reports,
            ClipRecording::Log log);

  // The tick lock: held for a whole tick, and by the engine's operations for a swap.
  Mutex lock;

  PendingEvents& Pending() { return pending_; }

  // One tick: the newest live frame and its status, the recording, the switch, the Clip frame,
  // and the composed frame through `pipeline`. Throws what a step throws, with the lock released.
  void Tick(LatestFrame& latest, FramePipeline& pipeline, bool mirror, bool previewWanted) EXCLUDES(lock);

  // What the getters read; never waits for a tick.
  std::shared_ptr<const EngineSnapshot> Snapshot() const EXCLUDES(snapshotLock_);

  Result<> RequestStandIn() EXCLUDES(lock);
  Result<> RequestLive() EXCLUDES(lock);
  Result<> SwitchBaseSource() EXCLUDES(lock);

  // Live Source.
  // Whether handlers of `generation` still belong to the current source; safe on any thread.
  bool IsCurrent(std::uint32_t generation) const { return generation_.load(std::memory_order_acquire) == generation; }
  void SetLiveFailure(const std::string& text) EXCLUDES(lock);
  // The source opened (or failed to, with `failure`); only while `generation` is still current.
  void LiveOpened(std::uint32_t generation, const std::optional<std::string>& failure) EXCLUDES(lock);
  // A Live Source made current by a change or a reopening: the source it replaced, its
  // generation, and how many failures had been recorded when it became current.
  struct LiveSwap {
    std::shared_ptr<ILiveSource> Old;
    std::uint32_t Generation = 0;
    std::int32_t FailureCount = 0;
  };
  // The user's change: makes `source` current with the next generation, forgets the newest
  // frame and reports Starting. None, changing nothing, while a recording runs.
  std::optional<LiveSwap> BeginChange(std::shared_ptr<ILiveSource> source, LatestFrame& latest) EXCLUDES(lock);
  // The change of `generation` is over (started, failed or abandoned).
  void EndChange(std::uint32_t generation) EXCLUDES(lock);
  // The current source when it is Lost or Failed and no recording runs; else none.
  std::shared_ptr<ILiveSource> SourceToReopen() EXCLUDES(lock);
  // Makes `replacement` current with the next generation while `expected` still is, is Lost or
  // Failed, and no recording runs; else none, changing nothing.
  std::optional<LiveSwap> BeginReopen(const std::shared_ptr<ILiveSource>& expected,
                                      std::shared_ptr<ILiveSource> replacement) EXCLUDES(lock);
  // After a replacement started: when no failure was recorded since its swap, forgets the old
  // failure, reports Starting unless the status is Ok already, and returns none; else the failure.
  std::optional<std::string> FinishReopen(const LiveSwap& swap) EXCLUDES(lock);
  // None when a recording can start, else why not.
  std::optional<std::string> RecordingRefusal() EXCLUDES(lock);

  // Clips: each returns the player its caller must dispose outside the lock.
  // Selects while Live; else the new player comes back refused.
  std::unique_ptr<ClipPlayer> SelectWhileLive(std::unique_ptr<ClipPlayer> player, const ClipInfo& clip,
                                              bool& selected) EXCLUDES(lock);
  // Deselects `clipId` when it is the selected Clip, only while Live.
  Result<std::unique_ptr<ClipPlayer>> DeselectWhileLive(const std::string& clipId, bool& wasSelected) EXCLUDES(lock);
  void Renamed(const ClipInfo& entry) EXCLUDES(lock);
  std::optional<std::vector<std::uint8_t>> SelectedClipFirstFrame() EXCLUDES(lock);
  std::unique_ptr<ClipPlayer> CloseClip() EXCLUDES(lock);

  // Recording.
  void BeginRecording(std::shared_ptr<ClipRecorder> recorder) EXCLUDES(lock);
  Result<std::shared_ptr<ClipRecorder>> TakeRecording() EXCLUDES(lock);
  bool Recording() EXCLUDES(lock);
  std::shared_future<void> RecordingCleanup() EXCLUDES(lock);

 private:
  bool UpdateLiveStatus(std::optional<std::int64_t> frameAge) REQUIRES(lock);
  void QueueStatus(const std::optional<LiveSupervisor::Change>& change) REQUIRES(lock);
  bool LostOrFailed() const REQUIRES(lock);
  LiveSwap NextGeneration() REQUIRES(lock);
  void Publish() REQUIRES(lock);

  const TickClocks clocks_;
  const TickReports reports_;
  const ClipRecording::Log log_;
  std::atomic<std::uint32_t> generation_{0};
  LiveSupervisor live_ GUARDED_BY(lock);
  StandIn standIn_ GUARDED_BY(lock);
  ClipRecording recording_ GUARDED_BY(lock);
  PendingEvents pending_{lock};
  EngineSnapshot published_ GUARDED_BY(lock);
  bool publishedOnce_ GUARDED_BY(lock) = false;

  // Held only to swap or copy the published snapshot.
  mutable Mutex snapshotLock_ ACQUIRED_AFTER(lock);
  std::shared_ptr<const EngineSnapshot> snapshot_ GUARDED_BY(snapshotLock_);
};

}  // namespace pelmorant
