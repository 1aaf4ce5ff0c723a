#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/PelmorantEngine.h"
#include "model/clips/ClipInfo.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/overlays/Overlay.h"

namespace pelmorant {

class BackgroundEffect;
class CameraFraming;

// The engine as the view models reach it, implemented by the program over its running engine:
// the engine object itself (its events, state and Clip operations) and the operations that the
// program carries out for the view models: recording, adding overlays and pets, listing and
// changing the Live Source, and the effects that wrap every camera. StartRecording and StopRecording block: call them
// on the thread pool. AddTextOverlay renders the text on the calling thread. The tasks run their work on the thread
// pool and complete there.
class IPelmorantEngine {
 public:
  virtual ~IPelmorantEngine() = default;

  virtual PelmorantEngine& Engine() = 0;
  // The engine's recording start: none on success, else why not.
  virtual Result<> StartRecording() = 0;
  // Stops the recording and adds it to the Clip Library: the new Clip or why not.
  virtual Result<ClipInfo> StopRecording() = 0;

  // A white, opaque text overlay in the program's font.
  virtual Result<Overlay> AddTextOverlay(const std::string& text, std::int32_t x, std::int32_t y, float size) = 0;
  // A picture file as an opaque overlay that fits a quarter of the output frame.
  virtual Task<Result<Overlay>> AddImageOverlayAsync(std::filesystem::path path, std::int32_t x, std::int32_t y) = 0;
  // Installs the starter pet `name` from `startersFolder` (none: the "pets" folder beside the
  // program) into the data folder's "Pets" and adds it like a picture.
  virtual Task<Result<Overlay>> AddStarterPetAsync(std::string name, std::int32_t x, std::int32_t y,
                                                   std::optional<std::filesystem::path> startersFolder) = 0;
  // The names of the Live Sources the user can choose.
  virtual Task<std::vector<std::string>> ListLiveSourcesAsync() = 0;
  // Makes the Live Source of that name the engine's; the engine's outcome.
  virtual Task<Result<>> ChangeLiveSourceAsync(std::string name) = 0;

  // The background effect and the face framing that every camera is wrapped with.
  virtual std::shared_ptr<BackgroundEffect> Background() = 0;
  virtual CameraFraming& Framing() = 0;
  // The folder that holds the background model now (it changes when the AI add-on is installed).
  virtual std::filesystem::path BackgroundModelFolder() = 0;
};

}  // namespace pelmorant
