#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/faces/FaceJob.h"
#include "engine/overlays/OverlayRenderer.h"
#include "engine/overlays/PetStep.h"
#include "engine/overlays/VisibleOverlays.h"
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
// The pets that need the user's face become face jobs, handed to face sensing on every change;
// face following moves them through StepPet unless the user holds them.
class EngineOverlays {
 public:
  using Log = std::function<void(const std::string&)>;

  // `now` is the engine's monotonic time, at which pets take their commands.
  EngineOverlays(std::filesystem::path dataFolder, std::function<std::int64_t()> now, Log log, IFaceJobs& faceJobs);
  ~EngineOverlays();
  EngineOverlays(const EngineOverlays&) = delete;
  EngineOverlays& operator=(const EngineOverlays&) = delete;

  // The overlay lock.
  Mutex lock;

  // What the tick draws.
  VisibleOverlays& Drawing() { return drawing_; }

  // Loads the file and prepares its overlays (one that fails is kept, not drawn, and logged);
  // the selected Clip's id comes back to be selected again, or why the file could not be read.
  Result<std::optional<std::string>> Load() EXCLUDES(lock);

  // Why the file could not be read at the start; none when it was (or was missing).
  std::optional<std::string> LoadFailure() EXCLUDES(lock);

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
  // As PlayPet, except that "jump" and "ball" (any case) for a pet that climbs on the user wait
  // for the follow loop's next step.
  Result<> CommandPet(const std::string& id, const std::string& name) EXCLUDES(lock);
  // The pet's face cue to action table; empty for anything else.
  std::map<FaceCue, std::string> PetReactions(const std::string& id) EXCLUDES(lock);
  // Why the overlay cannot live on the user, or none.
  std::optional<std::string> PetClimbUnavailable(const std::string& id) EXCLUDES(lock);
  // The user holds (drags) a pet, or lets it go: a held pet is not moved by face following,
  // and a released one starts following again from where it was put.
  void HoldPet(const std::string& id, bool hold) EXCLUDES(lock);
  // Puts a pet that walks back to idle.
  void StopWalking(const std::string& id) EXCLUDES(lock);
  // One face-following step of the pet `id`: `step` sees it under the overlay lock, and the pet
  // moves (without saving) to the corner it answers unless the user holds it. Whether it moved.
  bool StepPet(const std::string& id, const PetStepFunction& step) EXCLUDES(lock);
  // Pets moved by face following since the last save.
  bool PetsMoved() EXCLUDES(lock);

  // Makes the face jobs again and hands them over (after face sensing became able to run or
  // unable, or started to be wanted without pets).
  void UpdateFaceJobs() EXCLUDES(lock);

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
  Result<Overlay> UpdateLocked(const std::string& id, const std::function<Overlay(const Overlay&)>& edit)
      REQUIRES(lock);
  std::string NewId() const REQUIRES(lock);
  Result<Frames> Prepare(const Overlay& overlay, const Overlay* previous) REQUIRES(lock);
  Result<OverlayImage> RenderOffThread(const Overlay& overlay);
  Frames Animate(const OverlayImage& image, const Overlay& overlay) REQUIRES(lock);
  void Publish() REQUIRES(lock);
  void UpdateFaceJobsLocked() REQUIRES(lock);
  std::shared_ptr<PetAnimation> PetOf(const std::string& id) const REQUIRES(lock);
  std::optional<std::string> ClimbMissing(const std::string& id) const REQUIRES(lock);
  void StopWalkingLocked(const std::string& id) REQUIRES(lock);

  const std::filesystem::path dataFolder_;
  const std::function<std::int64_t()> now_;
  const Log log_;
  IFaceJobs& faceJobs_;
  VisibleOverlays drawing_;
  ThreadPool renderer_{1, "Pelmorant overlay renderer"};

  std::vector<Overlay> overlays_ GUARDED_BY(lock);
  std::map<std::string, Frames> frames_ GUARDED_BY(lock);
  std::map<std::string, Rendered> renderCache_ GUARDED_BY(lock);
  std::map<std::string, PetSchedule> petCache_ GUARDED_BY(lock);
  std::optional<std::string> loadFailure_ GUARDED_BY(lock);
  bool restoring_ GUARDED_BY(lock) = false;
  std::shared_ptr<const FaceJobs> jobs_ GUARDED_BY(lock) = std::make_shared<const FaceJobs>();
  std::set<std::string> held_ GUARDED_BY(lock);
  std::set<std::string> released_ GUARDED_BY(lock);
  std::map<std::string, std::string> climbCommands_ GUARDED_BY(lock);
  bool petsMoved_ GUARDED_BY(lock) = false;
};

}  // namespace pelmorant
