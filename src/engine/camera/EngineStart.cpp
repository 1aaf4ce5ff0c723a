// Starting the engine: the Output Feed section, the virtual camera, the engine itself, its
// Live Source and its tick, in this order; a failure of the first two undoes what was done.
#include "engine/camera/PelmorantEngine.h"
#include "model/core/ArgumentError.h"
#include "model/core/ExceptionText.h"
#include "model/feed/OutputFeedName.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/MediaFoundation.h"

namespace pelmorant {

namespace {

EngineStartResult Failed(EngineStartFailure failure, std::string error) {
  return EngineStartResult{.Engine = nullptr, .Error = std::move(error), .Failure = failure};
}

std::string CameraFailureText(const std::exception& error) {
  return std::string("Could not create the Pelmorant virtual camera: ") + error.what() +
         ". Another Pelmorant (or Pelmorant.Host) may already be running it; otherwise, has \"pelmorant "
         "--install-camera\" installed the camera component?";
}

}  // namespace

EngineStartResult PelmorantEngine::StartAsync(EngineOptions options, std::shared_ptr<ILiveSource> liveSource, Log log,
                                              EngineServices services) {
  if (!liveSource) throw ArgumentError("Value cannot be null.", "liveSource");
  if (!log) throw ArgumentError("Value cannot be null.", "log");
  if (options.FadeTicks < 0 || options.FadeTicks > 255) throw ArgumentOutOfRangeError("FadeTicks");
  if (options.ClipLoopFadeFrames < 0) throw ArgumentOutOfRangeError("ClipLoopFadeFrames");
  if (options.CreateVirtualCamera && !services.CreateVirtualCamera) {
    throw ArgumentError("A virtual camera is asked for but there is no way to create one.", "services");
  }
  const std::string name = options.SectionName.value_or(OutputFeedName::New());

  std::unique_ptr<OutputFeedSection> section;
  try {
    section = OutputFeedSection::Create(name, services.UtcNow);
  } catch (...) {
    liveSource->DisposeAsync();
    return Failed(EngineStartFailure::OutputFeed,
                  "Could not create the Output Feed section: " + ExceptionMessage(std::current_exception()));
  }

  MediaFoundation::Startup();

  std::unique_ptr<IVirtualCamera> virtualCamera;
  if (options.CreateVirtualCamera) {
    std::optional<EngineStartResult> failure;
    try {
      virtualCamera = services.CreateVirtualCamera(name);
    } catch (const CameraOwnedElsewhereException& error) {
      failure = Failed(EngineStartFailure::CameraOwnedElsewhere, CameraFailureText(error));
    } catch (const PlatformError& error) {
      failure = Failed(EngineStartFailure::VirtualCamera, CameraFailureText(error));
    }
    if (failure) {
      MediaFoundation::Shutdown();
      section->Dispose();
      liveSource->DisposeAsync();
      return *failure;
    }
  }

  auto engine = std::make_shared<PelmorantEngine>(Passkey{}, std::move(options), liveSource, std::move(section),
                                                  std::move(virtualCamera), std::move(log), std::move(services));
  engine->ConnectFaceSensing();
  engine->StartLiveSource(liveSource, 0, false);
  engine->LoadSettings();
  engine->StartTick();
  engine->StartRecovery();
  return EngineStartResult{.Engine = std::move(engine), .Error = std::nullopt, .Failure = EngineStartFailure::None};
}

// The engine's "settings.json": loaded once at the start (the overlays, then the selected
// Clip), saved after every change of either.
void PelmorantEngine::LoadSettings() {
  const Result<std::optional<std::string>> loaded = overlays_.Load();
  if (!loaded.Ok()) {
    log_("Settings not loaded (and will not be saved this session): " + *loaded.Error());
    return;
  }
  const std::optional<std::string> selectedClipId = loaded.Value();
  if (!selectedClipId) return;
  overlays_.SetRestoring(true);
  const Result<ClipInfo> selected = SelectClip(*selectedClipId);
  overlays_.SetRestoring(false);
  if (!selected.Ok()) log_("The previously selected Clip could not be selected again: " + *selected.Error());
}

Result<> PelmorantEngine::SaveSettings() {
  const std::optional<ClipInfo> selected = SelectedClip();
  Result<> saved = overlays_.Save(selected ? std::optional(selected->Id) : std::nullopt);
  if (!saved.Ok()) Raise(Error, EngineMessage{EngineMessageKind::Problem, *saved.Error()});
  return saved;
}

}  // namespace pelmorant
