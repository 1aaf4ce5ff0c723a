// The engine's tick thread: 30 times a second, the newest live frame, its status, the mirror
// and the Output Feed write, all under the tick lock; events queued meanwhile are raised after.
#include <algorithm>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/ArgumentError.h"
#include "model/core/ExceptionText.h"
#include "model/frames/Nv12Frame.h"
#include "model/timing/FrameClock.h"
#include "model/timing/FramePacing.h"
#include "platform/core/Ticks.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {

namespace {

constexpr std::int64_t kFramePeriod = 333'333;
constexpr std::int64_t kTickFailureInterval = kTicksPerSecond;
constexpr std::int64_t kPreviewFreshAge = 500 * kTicksPerMillisecond;

}  // namespace

void PelmorantEngine::StartTick() {
  // The thread holds the engine only for one tick at a time, so dropping the engine ends it.
  tickThread_ = BoundedThread("Pelmorant engine tick", ThreadPriority::Highest,
                              [weak = weak_from_this(), now = services_.MonotonicNow](std::stop_token stop) {
                                WaitableTimer timer;
                                FrameClock clock(now(), kFramePeriod);
                                RepeatThrottle failures(kTickFailureInterval);
                                for (;;) {
                                  const bool stopping = !WaitForNextFrame(
                                      clock, now, [&](std::int64_t ticks) { timer.Wait(ticks); }, stop);
                                  const std::shared_ptr<PelmorantEngine> engine = weak.lock();
                                  if (!engine) return;
                                  engine->TickOnce(failures);
                                  if (stopping || stop.stop_requested()) return;
                                }
                              });
}

void PelmorantEngine::TickOnce(RepeatThrottle& failures) {
  try {
    Tick();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const std::string message = ExceptionMessage(error);
    if (failures.ShouldReport(ExceptionTypeName(error) + ": " + message, services_.MonotonicNow())) {
      log_("Engine tick failed: " + DescribeException(error));
      Raise(Error, EngineMessage{EngineMessageKind::Problem, "Engine tick failed: " + message});
    }
  }
  // Also after a failed tick, so that what it queued before failing is still raised.
  pending_.RunPending();
}

void PelmorantEngine::Tick() {
  std::lock_guard lock(tickLock_);
  const std::int64_t utcNow = services_.UtcNow();
  const std::optional<LatestFrame::Acquired> live = latest_.TryAcquire();
  const bool liveFresh = UpdateLiveStatus(live ? std::optional(utcNow - live->UtcTicks) : std::nullopt);

  RecordTick(live ? live->Frame : std::span<const std::uint8_t>(), liveFresh);
  const SwitchFrame step = switch_.Tick();
  if (step.Weight == 0) ForgetLivePreview();
  if (step.State != reportedState_) {
    reportedState_ = step.State;
    pending_.Queue([this, state = step.State] { Raise(StateChanged, state); });
  }
  if (step.RestartClip) {
    if (player_) player_->Restart();
    clipFrame_ = 0;
  }

  ComposerInput input;
  if (live) {
    input.Live = live->Frame;
    input.LiveUtcTicks = live->UtcTicks;
  }
  input.LiveFresh = liveFresh;
  if (step.Weight > 0) input.Clip = NextClipFrame(liveFresh, input.ClipStalled);
  input.StandInWeight = step.Weight;
  input.Mirror = Mirror();
  input.TickUtcTicks = utcNow;
  const std::optional<FrameComposer::Composed> base = composer_.Compose(input);
  // Without a frame the Output Feed keeps its last one, which goes stale for its readers.
  if (!base) return;
  section_->Write(DrawOverlays(base->Frame, services_.MonotonicNow()), base->UtcTicks);
  // While a Stand-In is at least partly on screen the main window can still show the live picture.
  if (LivePreviewWanted() && liveFresh && step.Weight > 0) KeepLivePreview(live->Frame, live->UtcTicks);
}

std::span<const std::uint8_t> PelmorantEngine::DrawOverlays(std::span<const std::uint8_t> frame, std::int64_t time) {
  (void)time;  // overlays are not drawn yet
  return frame;
}

bool PelmorantEngine::UpdateLiveStatus(std::optional<std::int64_t> frameAge) {
  const LiveSourceStatus next = DecideLiveStatus(LiveStatusInputs{
      .Current = status_,
      .FailureSet = liveFailure_.has_value(),
      .FrameAge = frameAge,
      .ChangeInProgress = changeInProgress_,
      .SinceStarting = services_.MonotonicNow() - startingSince_,
  });
  ReportLiveStatus(next);
  return next == LiveSourceStatus::Ok;
}

void PelmorantEngine::ReportLiveStatus(LiveSourceStatus next) {
  std::lock_guard lock(tickLock_);
  if (next == status_) return;
  const LiveSourceStatus previous = status_;
  status_ = next;
  if (next == LiveSourceStatus::Starting) startingSince_ = services_.MonotonicNow();
  // A Live Source that goes away while fading back to it sends the fade back to the Clip.
  if (next != LiveSourceStatus::Ok && switch_.State() == SwitchState::SwitchingToLive) switch_.RequestStandIn(true);
  std::optional<std::string> message = LiveStatusMessage(next, previous, liveFailure_.value_or(""));
  pending_.Queue([this, next, message = std::move(message)] {
    Raise(LiveStatusChanged, next);
    if (message) Raise(Error, EngineMessage{EngineMessageKind::LiveSource, *message});
  });
}

void PelmorantEngine::KeepLivePreview(std::span<const std::uint8_t> frame, std::int64_t utcTicks) {
  std::unique_lock lock(previewLock_, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the window is copying: skip this frame rather than wait
  if (preview_.empty()) preview_.resize(kNv12FrameBytes);
  std::copy_n(frame.data(), kNv12FrameBytes, preview_.data());
  previewUtcTicks_ = utcTicks;
  previewKept_.store(true, std::memory_order_release);
}

void PelmorantEngine::ForgetLivePreview() {
  // Without the lock: the tick never waits for the window's copy, and the buffer stays for the next Stand-In.
  previewKept_.store(false, std::memory_order_release);
}

bool PelmorantEngine::ReadLivePreview(std::span<std::uint8_t> destination) {
  if (destination.size() < kNv12FrameBytes) {
    throw ArgumentError("Destination must be " + std::to_string(kNv12FrameBytes) + " bytes.", "destination");
  }
  if (!LivePreviewWanted()) return false;
  std::lock_guard lock(previewLock_);
  if (!previewKept_.load(std::memory_order_acquire) || services_.UtcNow() - previewUtcTicks_ > kPreviewFreshAge) {
    return false;
  }
  std::copy_n(preview_.data(), kNv12FrameBytes, destination.data());
  return true;
}

}  // namespace pelmorant
