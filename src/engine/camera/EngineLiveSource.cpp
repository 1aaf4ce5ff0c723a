// The engine's Live Source: started under a generation number so that a replaced source goes
// quiet at once, changed by the user, reopened by the recovery every 2 s after a loss, and the
// virtual camera made again on request.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/camera/FailureCode.h"
#include "engine/camera/PelmorantEngine.h"
#include "model/core/ArgumentError.h"
#include "model/core/ExceptionText.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {

namespace {

constexpr std::chrono::seconds kRecoveryPeriod{2};
constexpr const char* kShuttingDown = "Pelmorant is shutting down.";

std::string OpenFailureText(std::uint32_t code, const std::string& message) {
  return "Could not open the Live Source: " + FailureCodeText(code, message);
}

// Runs `action` when it goes out of scope, on every path.
template <typename Action>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
  ~AtScopeEnd() { action_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  Action action_;
};

}  // namespace

// Lends a source of one generation the newest-frame hand-off's buffers while it is current.
class PelmorantEngine::LatestFrameLender final : public ILiveFrameLender {
 public:
  LatestFrameLender(PelmorantEngine& engine, std::uint32_t generation) : engine_(engine), generation_(generation) {}

  LentFrame Lend() override { return engine_.tick_.IsCurrent(generation_) ? engine_.latest_.Lend() : LentFrame{}; }
  void Commit() override {
    if (engine_.tick_.IsCurrent(generation_)) engine_.latest_.Commit(engine_.services_.UtcNow());
  }

 private:
  PelmorantEngine& engine_;
  const std::uint32_t generation_;
};

std::optional<std::string> PelmorantEngine::StartLiveSource(const std::shared_ptr<ILiveSource>& source,
                                                            std::uint32_t generation, bool quiet) {
  // Handlers of a replaced source go quiet at once; the engine outlives every handler call
  // because it releases its source before it ends.
  LiveFrameHandler onFrame(
      [this, generation](const Nv12View& frame) {
        if (tick_.IsCurrent(generation)) latest_.Publish(frame, services_.UtcNow());
      },
      std::make_shared<LatestFrameLender>(*this, generation));
  LiveFailureHandler onFailure = [this, generation](const std::string& text) {
    if (tick_.IsCurrent(generation)) OnLiveFailed(text);
  };

  std::optional<std::string> failure;
  try {
    const Result<> started = source->StartAsync(std::move(onFrame), std::move(onFailure));
    if (!started.Ok()) failure = OpenFailureText(kUnspecifiedFailureCode, *started.Error());
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    failure = OpenFailureText(FailureCodeOf(error), ExceptionMessage(error));
  }
  tick_.LiveOpened(generation, failure);
  if (failure && !quiet && tick_.IsCurrent(generation)) LogLiveFailure(*failure);
  return failure;
}

bool PelmorantEngine::ShuttingDown() {
  MutexLock api(apiLock_);
  return shuttingDown_;
}

Result<> PelmorantEngine::ChangeLiveSourceAsync(std::shared_ptr<ILiveSource> source) {
  if (!source) throw ArgumentError("Value cannot be null.", "source");
  MutexLock change(liveChangeLock_);
  if (ShuttingDown()) {
    source->DisposeAsync();
    return Result<>::Fail(kShuttingDown);
  }
  const std::optional<TickState::LiveSwap> swap = tick_.BeginChange(source, latest_);
  if (!swap) {
    source->DisposeAsync();
    return Result<>::Fail("Stop recording before changing the Live Source.");
  }
  const AtScopeEnd endChange([&] { tick_.EndChange(swap->Generation); });
  tick_.Pending().RunPending();
  log_("Changing the Live Source from " + swap->Old->Name() + " to " + source->Name() + ".");
  swap->Old->DisposeAsync();
  // A frame the old source was handing over while it was replaced goes too.
  latest_.Clear();
  preview_.Forget();
  const std::optional<std::string> failure = StartLiveSource(source, swap->Generation, false);
  return failure ? Result<>::Fail(*failure) : Result<>::Success();
}

Result<> PelmorantEngine::ReopenLiveSource(const std::shared_ptr<ILiveSource>& expected,
                                           std::shared_ptr<ILiveSource> replacement) {
  MutexLock change(liveChangeLock_);
  std::optional<TickState::LiveSwap> swap;
  if (!ShuttingDown() && !stopping_.load()) swap = tick_.BeginReopen(expected, replacement);
  if (!swap) {
    replacement->DisposeAsync();
    return Result<>::Success();
  }
  expected->DisposeAsync();
  latest_.Clear();
  preview_.Forget();
  // Quiet: the recovery logs a failure to open itself, once a minute per text.
  if (const std::optional<std::string> failure = StartLiveSource(replacement, swap->Generation, true)) {
    return Result<>::Fail(*failure);
  }
  if (const std::optional<std::string> failure = tick_.FinishReopen(*swap)) {
    return Result<>::Fail(replacement->Name() + " failed while starting: " + *failure);
  }
  log_("Live Source " + replacement->Name() + " reopened.");
  tick_.Pending().RunPending();
  return Result<>::Success();
}

void PelmorantEngine::RunRecovery() {
  const auto report = [&](const std::string& key, const std::string& line) {
    if (recoveryThrottle_.ShouldReport(key, services_.MonotonicNow())) log_(line);
  };
  try {
    if (ShuttingDown()) return;
    const std::shared_ptr<ILiveSource> current = tick_.SourceToReopen();
    if (!current) return;
    std::shared_ptr<ILiveSource> replacement = current->CreateReplacement();
    if (!replacement) return;  // stays lost until the user changes the Live Source
    const Result<> reopened = ReopenLiveSource(current, std::move(replacement));
    if (!reopened.Ok()) {
      report(*reopened.Error(), "Reopening the Live Source failed (retrying every " +
                                    std::to_string(kRecoveryPeriod.count()) + " s): " + *reopened.Error());
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    report(ExceptionMessage(error), "Reopening the Live Source threw: " + DescribeException(error));
  }
}

void PelmorantEngine::StartRecovery() {
  if (services_.ManualTick) return;
  // Like the tick, the thread holds the engine only while it tries to reopen.
  recoveryThread_ = BoundedThread("Pelmorant Live Source recovery", ThreadPriority::Normal,
                                  [weak = weak_from_this()](std::stop_token stop) {
                                    std::mutex mutex;
                                    std::condition_variable_any woken;
                                    for (;;) {
                                      {
                                        std::unique_lock lock(mutex);
                                        woken.wait_for(lock, stop, kRecoveryPeriod, [] { return false; });
                                      }
                                      if (stop.stop_requested()) return;
                                      const std::shared_ptr<PelmorantEngine> engine = weak.lock();
                                      if (!engine) return;
                                      engine->RunRecovery();
                                    }
                                  });
}

Result<> PelmorantEngine::RecreateVirtualCamera() {
  MutexLock api(apiLock_);
  if (shuttingDown_) return Result<>::Fail(kShuttingDown);
  hasVirtualCamera_ = false;
  if (std::unique_ptr<IVirtualCamera> old = std::move(virtualCamera_)) {
    try {
      old->Dispose();
    } catch (const std::exception& error) {
      log_(std::string("Removing the old virtual camera failed (the camera services were restarted under it): ") +
           error.what());
    }
  }
  try {
    virtualCamera_ = services_.CreateVirtualCamera(feedName_);
    hasVirtualCamera_ = virtualCamera_ != nullptr;
  } catch (const PlatformError& error) {
    return Result<>::Fail(std::string("Could not create the Pelmorant virtual camera: ") + error.what());
  } catch (const std::logic_error& error) {
    return Result<>::Fail(std::string("Could not create the Pelmorant virtual camera: ") + error.what());
  }
  return Result<>::Success();
}

}  // namespace pelmorant
