#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/overlays/OverlayDrawing.h"
#include "engine/overlays/OverlayRenderer.h"
#include "model/core/Mutex.h"
#include "model/core/Result.h"
#include "model/core/ThreadPool.h"
#include "model/overlays/IOverlayFrames.h"
#include "model/overlays/Overlay.h"
#include "model/pets/OverlayImage.h"
#include "model/pets/PetAnimation.h"
#include "model/pets/PetState.h"

namespace pelmorant {

// The overlays on the camera picture and the engine's "settings.json", under the overlay lock
// that this component alone holds. Each overlay is rendered once (on the thread "Pelmorant
// overlay renderer", the caller waiting) and turned into frames ready to blend; the visible
// ones go to the drawing the tick reads. Pets play in a PetAnimation whose schedule outlives
// moves and re-renders. The file is loaded once, saved by the engine after each change, and
// never saved in a run that could not read it, nor while the stored Clip is selected again.
class EngineOverlays {
 public:
  using Log = std::function<void(const std::string&)>;

  // `now` is the engine's monotonic time, at which pets take their commands.
  EngineOverlays(std::filesystem::path dataFolder, std::function<std::int64_t()> now, Log log);
  ~EngineOverlays();
  EngineOverlays(const EngineOverlays&) = delete;
  EngineOverlays& operator=(const EngineOverlays&) = delete;

  // The overlay lock.
  Mutex lock;

  // What the tick draws.
  OverlayDrawing& Drawing() { return drawing_; }

  // Loads the file and prepares its overlays (one that fails is kept, not drawn, and logged);
  // the selected Clip's id comes back to be selected again, or why the file could not be read.
  Result<std::optional<std::string>> Load() EXCLUDES(lock);

  // While the stored Clip is selected again, nothing is saved.
  void SetRestoring(bool restoring) EXCLUDES(lock);

  // Writes the overlays and `selectedClipId`; success without writing when nothing may be saved.
  Result<> Save(const std::optional<std::string>& selectedClipId) EXCLUDES(lock);

  std::vector<Overlay> Overlays() EXCLUDES(lock);

  // A text overlay sized to its text (at most 4096 each way), or why not.
  Result<Overlay> AddText(const std::string& text, std::int32_t x, std::int32_t y, float fontSize, double opacity,
                          const std::string& colour, const std::string& fontFamily) EXCLUDES(lock);
  // A picture, animation, drawing or pet (a pet's path is its manifest), or why not.
  Result<Overlay> AddImage(const std::filesystem::path& path, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, double opacity) EXCLUDES(lock);
  // Replaces the overlay by `edit` of it (keeping its id and kind), or why not; nothing changes
  // on failure.
  Result<Overlay> Update(const std::string& id, const std::function<Overlay(const Overlay&)>& edit) EXCLUDES(lock);
  Result<> Remove(const std::string& id) EXCLUDES(lock);

  static Result<TextExtent> MeasureText(const std::string& text, const std::string& fontFamily, float fontSize);

  // The pet's action names; empty for anything that is no pet on the picture.
  std::vector<std::string> PetActions(const std::string& id) EXCLUDES(lock);
  // Plays the pet's action or loop now, or says why not.
  Result<> PlayPet(const std::string& id, const std::string& name) EXCLUDES(lock);
  // The pet's face cue to action table; empty for anything else.
  std::map<FaceCue, std::string> PetReactions(const std::string& id) EXCLUDES(lock);
  // Why the overlay cannot live on the user, or none.
  std::optional<std::string> PetClimbUnavailable(const std::string& id) EXCLUDES(lock);

 private:
  struct Rendered {
    Overlay Key;
    OverlayImage Image;
  };
  struct PetSchedule {
    std::shared_ptr<PetState> State;
    std::vector<std::string> Loops;
    std::vector<std::string> Actions;
  };
  using Frames = std::shared_ptr<IOverlayFrames>;

  Result<Overlay> Add(const std::function<Overlay(const std::string& id)>& make) EXCLUDES(lock);
  std::string NewId() const REQUIRES(lock);
  Result<Frames> Prepare(const Overlay& overlay, const Overlay* previous) REQUIRES(lock);
  Result<OverlayImage> RenderOffThread(const Overlay& overlay);
  Frames Animate(const OverlayImage& image, const Overlay& overlay) REQUIRES(lock);
  void Publish() REQUIRES(lock);
  std::shared_ptr<PetAnimation> PetOf(const std::string& id) const REQUIRES(lock);

  const std::filesystem::path dataFolder_;
  const std::function<std::int64_t()> now_;
  const Log log_;
  OverlayDrawing drawing_;
  ThreadPool renderer_{1, "Pelmorant overlay renderer"};

  std::vector<Overlay> overlays_ GUARDED_BY(lock);
  std::map<std::string, Frames> frames_ GUARDED_BY(lock);
  std::map<std::string, Rendered> renderCache_ GUARDED_BY(lock);
  std::map<std::string, PetSchedule> petCache_ GUARDED_BY(lock);
  std::optional<std::string> loadFailure_ GUARDED_BY(lock);
  bool restoring_ GUARDED_BY(lock) = false;
};

}  // namespace pelmorant
