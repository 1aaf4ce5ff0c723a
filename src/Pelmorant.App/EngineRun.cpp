#include "Pelmorant.App/EngineRun.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Pelmorant.App/AppCameraInstaller.h"
#include "engine/camera/PelmorantEngine.h"
#include "engine/live/CameraLiveSource.h"
#include "model/core/ExceptionText.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "platform/core/StopSignals.h"
#include "viewmodels/camera/CameraSetup.h"

namespace pelmorant {
namespace {

// One line on standard error; engine threads report at the same time.
void Report(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
}

Task<void> EnsureCamera(CameraSetup& setup, std::optional<bool>& usable) {
  usable = co_await setup.EnsureAtStartAsync(true);
}

// Runs the camera set-up of this start on `ui` (this thread) and reports its notice; whether
// the installed virtual camera can be used.
bool EnsureCameraAtStart(CameraSetup& setup, ManualDispatcher& ui) {
  std::optional<bool> usable;
  StartDetached(EnsureCamera(setup, usable), [&usable](std::exception_ptr error) {
    Report("Camera set-up failed: " + ExceptionMessage(error));
    usable = false;
  });
  ui.RunUntil([&] { return usable.has_value(); });
  if (setup.Notice()) Report(setup.NoticeTitle() + ": " + *setup.Notice());
  return *usable;
}

}  // namespace

int RunEngineUntilStopped() {
  ThreadPool pool(2);
  ManualDispatcher ui;
  const auto installer = std::make_shared<AppCameraInstaller>(
      CameraInstall(CameraInstallLocations::ForThisProgram(), Elevation()), pool);
  CameraSetup setup(installer, ui);
  const bool cameraUsable = EnsureCameraAtStart(setup, ui);

  EngineOptions options;
  // Without an installed camera of a usable version the engine runs with none.
  options.CreateVirtualCamera = cameraUsable && installer->InstalledVersion().has_value();
  const auto liveSource = std::make_shared<CameraLiveSource>(CreateV4l2CameraDevices(), std::nullopt, Report);
  const EngineStartResult started = PelmorantEngine::StartAsync(options, liveSource, Report);
  if (!started.Engine) {
    Report(started.Error.value_or("The camera engine did not start."));
    return 1;
  }
  started.Engine->Error.Subscribe([](const EngineMessage& message) { Report(message.Text); });
  Report("Pelmorant is running: Output Feed " + started.Engine->FeedName() + ", virtual camera " +
         (options.CreateVirtualCamera ? "on" : "off") + ". SIGINT or SIGTERM ends it.");
  while (!StopSignals::WaitForOne(std::chrono::hours(1))) {
  }
  started.Engine->DisposeAsync().Wait();
  Report("Pelmorant stopped.");
  return 0;
}

}  // namespace pelmorant
