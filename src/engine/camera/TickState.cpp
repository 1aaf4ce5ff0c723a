// The body of one tick and the engine's short swaps, all under the tick lock; what they find is
// queued and raised after the lock is left.
#include "engine/camera/TickState.h"

namespace pelmorant {

TickState::TickState(std::shared_ptr<ILiveSource> source, std::int32_t fadeTicks, TickClocks clocks,
                     TickReports reports, ClipRecording::Log log)
    : clocks_(std::move(clocks)),
      reports_(std::move(reports)),
      log_(std::move(log)),
      live_(std::move(source), clocks_.MonotonicNow()),
      standIn_(fadeTicks) {
  MutexLock hold(lock);
  Publish();
}

void TickState::Tick(LatestFrame& latest, FramePipeline& pipeline, bool mirror, bool previewWanted) {
  MutexLock hold(lock);
  const std::int64_t utcNow = clocks_.UtcNow();
  const std::optional<LatestFrame::Acquired> acquired = latest.TryAcquire();
  const std::optional<Nv12View> live = acquired ? std::optional(acquired->Frame) : std::nullopt;
  const bool liveFresh = UpdateLiveStatus(live ? std::optional(utcNow - live->UtcTicks()) : std::nullopt);

  if (recording_.Offer(live, liveFresh, log_)) {
    pending_.Queue(lock, [reports = &reports_] { reports->Problem(ClipRecording::kDiscarded); });
  }
  const StandIn::Step step = standIn_.Advance();
  if (step.Frame.Weight == 0) pipeline.ForgetLivePreview();
  if (step.Changed) pending_.Queue(lock, [reports = &reports_, state = *step.Changed] { reports->StateChanged(state); });

  ComposerInput input;
  input.Live = live;
  input.LiveFresh = liveFresh;
  if (step.Frame.Weight > 0) {
    StandIn::ClipFrame clip = standIn_.NextFrame(liveFresh);
    input.Clip = clip.Frame;
    input.ClipStalled = clip.Stalled;
    if (clip.StallMessage) {
      pending_.Queue(lock, [reports = &reports_, text = std::move(*clip.StallMessage)] { reports->Problem(text); });
    }
  }
  input.StandInWeight = step.Frame.Weight;
  input.Mirror = mirror;
  input.TickUtcTicks = utcNow;
  // While a Stand-In is at least partly on screen the main window can still show the live picture.
  const bool keepLive = previewWanted && liveFresh && step.Frame.Weight > 0;
  pipeline.Run(input, keepLive ? live : std::nullopt, clocks_.MonotonicNow());
  Publish();
}

bool TickState::UpdateLiveStatus(std::optional<std::int64_t> frameAge) {
  const std::optional<LiveSupervisor::Change> change = live_.Update(frameAge, clocks_.MonotonicNow());
  QueueStatus(change);
  return live_.Status() == LiveSourceStatus::Ok;
}

void TickState::QueueStatus(const std::optional<LiveSupervisor::Change>& change) {
  if (!change) return;
  // A Live Source that goes away while fading back to it sends the fade back to the Clip.
  if (change->Next != LiveSourceStatus::Ok) standIn_.LiveLost();
  pending_.Queue(lock, [reports = &reports_, change = *change] { reports->LiveStatusChanged(change.Next, change.Message); });
}

void TickState::Publish() {
  // Compared in place, so that a tick that changes nothing copies and allocates nothing.
  if (published_.State == standIn_.State() && published_.LiveStatus == live_.Status() &&
      published_.SelectedClip == standIn_.Selected() && published_.LiveSource == live_.Source() &&
      published_.LiveFailure == live_.Failure() && published_.Recording == recording_.Running() && publishedOnce_) {
    return;
  }
  published_ = EngineSnapshot{standIn_.State(), live_.Status(),  standIn_.Selected(),
                              live_.Source(),   live_.Failure(), recording_.Running()};
  publishedOnce_ = true;
  auto shared = std::make_shared<const EngineSnapshot>(published_);
  MutexLock hold(snapshotLock_);
  snapshot_ = std::move(shared);
}

std::shared_ptr<const EngineSnapshot> TickState::Snapshot() const {
  MutexLock hold(snapshotLock_);
  return snapshot_;
}

Result<> TickState::RequestStandIn() {
  MutexLock hold(lock);
  Result<> answer = standIn_.RequestStandIn(live_.Status(), live_.Failure());
  Publish();
  return answer;
}

Result<> TickState::RequestLive() {
  MutexLock hold(lock);
  Result<> answer = standIn_.RequestLive(live_.Status(), live_.Failure());
  Publish();
  return answer;
}

Result<> TickState::SwitchBaseSource() {
  MutexLock hold(lock);
  Result<> answer = standIn_.Toggle(live_.Status(), live_.Failure());
  Publish();
  return answer;
}

void TickState::SetLiveFailure(const std::string& text) {
  MutexLock hold(lock);
  live_.SetFailure(text);
  Publish();
}

void TickState::LiveOpened(std::uint32_t generation, const std::optional<std::string>& failure) {
  MutexLock hold(lock);
  if (!IsCurrent(generation)) return;
  live_.Opened(clocks_.MonotonicNow());
  if (failure) live_.SetFailure(*failure);
  Publish();
}

TickState::LiveSwap TickState::NextGeneration() {
  const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
  generation_.store(generation, std::memory_order_release);
  return LiveSwap{live_.Source(), generation, live_.FailureCount()};
}

bool TickState::LostOrFailed() const {
  return live_.Status() == LiveSourceStatus::Lost || live_.Status() == LiveSourceStatus::Failed;
}

std::optional<TickState::LiveSwap> TickState::BeginChange(std::shared_ptr<ILiveSource> source, LatestFrame& latest) {
  MutexLock hold(lock);
  if (recording_.Running()) return std::nullopt;
  const LiveSwap swap = NextGeneration();
  live_.BeginChange(std::move(source));
  latest.Clear();
  QueueStatus(live_.Report(LiveSourceStatus::Starting, clocks_.MonotonicNow()));
  Publish();
  return swap;
}

void TickState::EndChange(std::uint32_t generation) {
  MutexLock hold(lock);
  if (IsCurrent(generation)) live_.EndChange();
}

std::shared_ptr<ILiveSource> TickState::SourceToReopen() {
  MutexLock hold(lock);
  return LostOrFailed() && !recording_.Running() ? live_.Source() : nullptr;
}

std::optional<TickState::LiveSwap> TickState::BeginReopen(const std::shared_ptr<ILiveSource>& expected,
                                                          std::shared_ptr<ILiveSource> replacement) {
  MutexLock hold(lock);
  if (recording_.Running() || live_.Source() != expected || !LostOrFailed()) return std::nullopt;
  const LiveSwap swap = NextGeneration();
  live_.Replace(std::move(replacement));
  Publish();
  return swap;
}

std::optional<std::string> TickState::FinishReopen(const LiveSwap& swap) {
  MutexLock hold(lock);
  if (live_.FailureCount() != swap.FailureCount) return live_.Failure().value_or("");
  live_.ClearFailure();
  if (live_.Status() != LiveSourceStatus::Ok) {
    QueueStatus(live_.Report(LiveSourceStatus::Starting, clocks_.MonotonicNow()));
  }
  Publish();
  return std::nullopt;
}

std::optional<std::string> TickState::RecordingRefusal() {
  MutexLock hold(lock);
  if (recording_.Running()) return "Already recording.";
  if (live_.Status() != LiveSourceStatus::Ok) {
    const auto& failure = live_.Failure();
    return "Cannot record: the Live Source is " + ToString(live_.Status()) + (failure ? " (" + *failure + ")" : "") +
           ".";
  }
  return std::nullopt;
}

std::unique_ptr<ClipPlayer> TickState::SelectWhileLive(std::unique_ptr<ClipPlayer> player, const ClipInfo& clip,
                                                       bool& selected) {
  MutexLock hold(lock);
  selected = standIn_.State() == SwitchState::Live;
  if (!selected) return player;
  std::unique_ptr<ClipPlayer> previous = standIn_.Select(std::move(player), clip);
  Publish();
  return previous;
}

Result<std::unique_ptr<ClipPlayer>> TickState::DeselectWhileLive(const std::string& clipId, bool& wasSelected) {
  MutexLock hold(lock);
  const auto& selectedClip = standIn_.Selected();
  wasSelected = selectedClip && selectedClip->Id == clipId;
  if (!wasSelected) return Result<std::unique_ptr<ClipPlayer>>::Success(nullptr);
  if (standIn_.State() != SwitchState::Live) {
    wasSelected = false;
    return Result<std::unique_ptr<ClipPlayer>>::Fail("That Clip is on screen; switch to Live first.");
  }
  std::unique_ptr<ClipPlayer> taken = standIn_.Deselect();
  Publish();
  return Result<std::unique_ptr<ClipPlayer>>::Success(std::move(taken));
}

void TickState::Renamed(const ClipInfo& entry) {
  MutexLock hold(lock);
  standIn_.Renamed(entry);
  Publish();
}

std::optional<std::vector<std::uint8_t>> TickState::SelectedClipFirstFrame() {
  MutexLock hold(lock);
  return standIn_.FirstFrame();
}

std::unique_ptr<ClipPlayer> TickState::CloseClip() {
  MutexLock hold(lock);
  std::unique_ptr<ClipPlayer> player = standIn_.Deselect();
  Publish();
  return player;
}

void TickState::BeginRecording(std::shared_ptr<ClipRecorder> recorder) {
  MutexLock hold(lock);
  recording_.Begin(std::move(recorder));
  Publish();
}

Result<std::shared_ptr<ClipRecorder>> TickState::TakeRecording() {
  MutexLock hold(lock);
  Result<std::shared_ptr<ClipRecorder>> taken = recording_.Take();
  Publish();
  return taken;
}

bool TickState::Recording() {
  MutexLock hold(lock);
  return recording_.Running();
}

std::shared_future<void> TickState::RecordingCleanup() {
  MutexLock hold(lock);
  return recording_.Cleanup();
}

}  // namespace pelmorant
