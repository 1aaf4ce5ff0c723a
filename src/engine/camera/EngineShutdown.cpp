// The engine's shutdown: named steps in a fixed order, each going on past the failure of the
// one before; the failures are logged together at the end.
#include <chrono>

#include "engine/camera/PelmorantEngine.h"
#include "engine/camera/ShutdownSteps.h"
#include "platform/ffmpeg/MediaFoundation.h"

namespace pelmorant {

namespace {

constexpr std::chrono::seconds kTickStopWait{2};

}  // namespace

OnceOperation& PelmorantEngine::DisposeAsync() { return DisposeOn(*services_.Pool); }

OnceOperation& PelmorantEngine::DisposeOn(IExecutor& executor) {
  // The shutdown keeps the engine alive until it has finished; a caller on the tick thread
  // returns at once, so the shutdown's wait for the tick never waits for that caller.
  shutdown_.Start(executor, [engine = shared_from_this()] { engine->Shutdown(); });
  return shutdown_;
}

void PelmorantEngine::Shutdown() {
  ShutdownSteps steps(log_);
  bool tickStopped = true;
  steps.Step("unregister the hotkey", [&] { UnregisterSwitchHotkey(); });
  steps.Step("stop the tick", [&] {
    stopping_.store(true);
    tickStopped = tickThread_.StopAndWait(kTickStopWait);
    if (!tickStopped) {
      log_(
          "Shutdown: the engine tick did not stop within 2 s; the Output Feed is closed but left mapped until the "
          "process exits.");
    }
  });
  steps.Step("stop reopening the Live Source", [&] { recoveryThread_.StopAndWait(); });
  steps.Step("stop face sensing", [&] { StopFaceSensing(); });
  {
    // A change or reopening under way finishes first; later ones are refused.
    MutexLock change(liveChangeLock_);
    MutexLock api(apiLock_);
    shuttingDown_ = true;
  }
  steps.Step("release the Live Source", [&] { LiveSource()->DisposeAsync(); });
  steps.Step("finish the recording", [&] {
    if (!tick_.Recording()) return;
    const Result<StoppedRecording> stopped = StopRecording(std::nullopt);
    log_(stopped.Ok() ? "Recording stopped at shutdown and saved as \"" + stopped.Value().Clip.Name + "\"."
                      : "Recording at shutdown: " + *stopped.Error());
  });
  steps.Step("clean up a failed recording", [&] {
    const std::shared_future<void> cleanup = tick_.RecordingCleanup();
    if (cleanup.valid()) cleanup.wait();
  });
  steps.Step("close the Clip", [&] {
    if (const std::unique_ptr<ClipPlayer> player = tick_.CloseClip()) player->Dispose();
  });
  steps.Step("remove the virtual camera", [&] {
    std::unique_ptr<IVirtualCamera> camera;
    {
      MutexLock api(apiLock_);
      camera = std::move(virtualCamera_);
      hasVirtualCamera_ = false;
    }
    if (camera) camera->Dispose();
  });
  steps.Step("shut down Media Foundation", [] { MediaFoundation::Shutdown(); });
  steps.Step("close the Output Feed", [&] {
    // A tick that is still running may still write: then only refuse further writes.
    if (tickStopped) {
      section_->Dispose();
    } else {
      section_->Close();
    }
  });
  steps.Finish();
}

}  // namespace pelmorant
