#include "engine/camera/PelmorantEngine.h"

#include "model/core/ArgumentError.h"
#include "model/core/ExceptionText.h"
#include "model/frames/Nv12Frame.h"
#include "model/time/Ticks.h"
#include "model/timing/FrameClock.h"
#include "model/timing/FramePacing.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {

namespace {

constexpr std::int64_t kLiveFailureLogInterval = kTicksPerMinute;
constexpr std::int64_t kFramePeriod = 333'333;
constexpr std::int64_t kTickFailureInterval = kTicksPerSecond;
constexpr std::int64_t kPreviewFreshAge = 500 * kTicksPerMillisecond;

}  // namespace

PelmorantEngine::PelmorantEngine(Passkey, EngineOptions options, std::shared_ptr<ILiveSource> liveSource,
                                 std::unique_ptr<OutputFeedSection> section,
                                 std::unique_ptr<IVirtualCamera> virtualCamera, Log log, EngineServices services)
    : options_(std::move(options)),
      log_(std::move(log)),
      services_(std::move(services)),
      feedName_(section->Path().substr(1)),
      section_(std::move(section)),
      faces_(std::make_shared<FaceSensing>(FaceSensingOptions{.FaceModelsFolder = options_.FaceModelsFolder,
                                                              .RuntimeFolder = options_.RuntimeFolder,
                                                              .LoadSensor = services_.LoadFaceSensor,
                                                              .Now = services_.MonotonicNow,
                                                              .Log = log_})),
      overlays_(options_.DataFolder, services_.MonotonicNow, log_, *faces_),
      tick_(std::move(liveSource), options_.FadeTicks, TickClocks{services_.MonotonicNow, services_.UtcNow}, Reports(),
            log_),
      pipeline_(*section_, preview_, overlays_.Drawing(), faces_->Handoff()),
      tickFailures_(kTickFailureInterval),
      recoveryThrottle_(kLiveFailureLogInterval),
      liveFailureThrottle_(kLiveFailureLogInterval) {
  MutexLock api(apiLock_);
  virtualCamera_ = std::move(virtualCamera);
  hasVirtualCamera_ = virtualCamera_ != nullptr;
  Result<ClipLibrary> library = ClipLibrary::Load(ClipsFolder());
  if (library.Ok()) {
    library_ = std::move(library).Value();
  } else {
    libraryFailure_ = *library.Error();
    log_("Clip Library unavailable: " + libraryFailure_);
  }
}

PelmorantEngine::~PelmorantEngine() {
  // An engine dropped without its shutdown still stops its thread and its source.
  tickThread_.StopAndWait(std::chrono::seconds(0));
  recoveryThread_.StopAndWait(std::chrono::seconds(0));
  faces_->StopFollowing();
  faces_->StopSensor(std::chrono::seconds(0));
  if (const auto source = LiveSource()) source->DisposeAsync();
}

TickReports PelmorantEngine::Reports() {
  return TickReports{
      .StateChanged = [this](SwitchState state) { Raise(StateChanged, state); },
      .LiveStatusChanged =
          [this](LiveSourceStatus status, const std::optional<std::string>& message) {
            Raise(LiveStatusChanged, status);
            if (message) Raise(Error, EngineMessage{EngineMessageKind::LiveSource, *message});
          },
      .Problem =
          [this](const std::string& text) {
            Raise(Error, EngineMessage{EngineMessageKind::Problem, text});
          },
  };
}

void PelmorantEngine::LogHandlerFailure(const std::exception_ptr& error) {
  log_("An engine event handler failed: " + DescribeException(error));
}

void PelmorantEngine::OnLiveFailed(const std::string& text) {
  tick_.SetLiveFailure(text);
  LogLiveFailure(text);
}

void PelmorantEngine::LogLiveFailure(const std::string& text) {
  bool report;
  {
    MutexLock hold(liveFailureThrottleLock_);
    report = liveFailureThrottle_.ShouldReport(text, services_.MonotonicNow());
  }
  if (report) log_(text);
}

void PelmorantEngine::StartTick() {
  if (services_.ManualTick) return;
  // The thread holds the engine only for one tick at a time, so dropping the engine ends it.
  tickThread_ = BoundedThread("Pelmorant engine tick", ThreadPriority::Highest,
                              [weak = weak_from_this(), now = services_.MonotonicNow](std::stop_token stop) {
                                WaitableTimer timer;
                                FrameClock clock(now(), kFramePeriod);
                                for (;;) {
                                  const bool stopping = !WaitForNextFrame(
                                      clock, now, [&](std::int64_t ticks) { timer.Wait(ticks); }, stop);
                                  const std::shared_ptr<PelmorantEngine> engine = weak.lock();
                                  if (!engine) return;
                                  engine->RunTick();
                                  if (stopping || stop.stop_requested()) return;
                                }
                              });
}

void PelmorantEngine::RunTick() {
  try {
    tick_.Tick(latest_, pipeline_, Mirror(), LivePreviewWanted());
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const std::string message = ExceptionMessage(error);
    if (tickFailures_.ShouldReport(ExceptionTypeName(error) + ": " + message, services_.MonotonicNow())) {
      log_("Engine tick failed: " + DescribeException(error));
      Raise(Error, EngineMessage{EngineMessageKind::Problem, "Engine tick failed: " + message});
    }
  }
  // Also after a failed tick, so that what it queued before failing is still raised.
  tick_.Pending().RunPending();
}

bool PelmorantEngine::ReadLivePreview(std::span<std::uint8_t> destination) {
  if (destination.size() < kNv12FrameBytes) {
    throw ArgumentError("Destination must be " + std::to_string(kNv12FrameBytes) + " bytes.", "destination");
  }
  if (!LivePreviewWanted()) return false;
  return preview_.Read(destination, services_.UtcNow(), kPreviewFreshAge);
}

FrameReadStatus PelmorantEngine::ReadOutputFeed(std::span<std::uint8_t> destination) {
  if (destination.size() < kNv12FrameBytes) {
    throw ArgumentError("Destination must be " + std::to_string(kNv12FrameBytes) + " bytes.", "destination");
  }
  return section_->Read(destination);
}

}  // namespace pelmorant
