/*
 * Keeps the list of overlays, their rendered frames and the state of pets, and publishes what is
 * to be drawn. A change goes through Prepare, which reuses, moves or renders the frames; on
 * success overlays_ and frames_ are updated together, and Publish hands the visible frames to
 * drawing_ and rebuilds the face jobs. The maps are keyed by overlay id and, like the list, are
 * used under `lock`; methods ending in Locked, and helpers such as Prepare, Publish and PetOf,
 * expect the caller to hold it. Load and Save exchange the list with PelmorantSettings.
 */
#include "engine/overlays/EngineOverlays.h"

#include <algorithm>
#include <charconv>
#include <future>

#include "model/overlays/OverlayAnimation.h"
#include "model/pets/PetClimb.h"
#include "model/settings/PelmorantSettings.h"
#include "platform/text/CaseFolding.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kMaxTextSide = 4096;
constexpr float kMaxFontSize = 1000;

// What a rendering depends on: the overlay without its place, visibility and face options.
Overlay RenderingKey(Overlay overlay) {
  // These fields get fixed values, so that two overlays differing only in them give equal keys and
  // can share one rendering.
  overlay.X = 0;
  overlay.Y = 0;
  overlay.Visible = true;
  overlay.FollowsFace = false;
  overlay.ReactsToFace = false;
  overlay.Climbs = false;
  return overlay;
}

// True when the two differ at most in their place and face options.
bool OnlyPlaceDiffers(const Overlay& a, const Overlay& b) {
  // Visible is not copied, so showing or hiding an overlay counts as a difference; Prepare then
  // builds new planes, but from the cached image, since the rendering key ignores Visible.
  Overlay moved = a;
  moved.X = b.X;
  moved.Y = b.Y;
  moved.FollowsFace = b.FollowsFace;
  moved.ReactsToFace = b.ReactsToFace;
  moved.Climbs = b.Climbs;
  return moved == b;
}

// The image's frames as planes at the overlay's place; `visible` is set when any frame shows.
std::shared_ptr<OverlayAnimation> AnimationOf(const OverlayImage& image, const Overlay& overlay, bool& visible) {
  std::vector<std::optional<OverlayPlanes>> planes;
  planes.reserve(image.Frames->size());
  for (const OverlayBitmap& bitmap : *image.Frames) {
    planes.push_back(OverlayPlanes::Create(*bitmap.Pixels, bitmap.Stride, bitmap.Width, bitmap.Height, overlay.X,
                                           overlay.Y, overlay.Opacity));
    visible = visible || planes.back().has_value();
  }
  return std::make_shared<OverlayAnimation>(std::move(planes), *image.DelaysMs);
}

std::string NoOverlay(const std::string& id) { return "No Overlay " + id + "."; }

}  // namespace

EngineOverlays::EngineOverlays(std::filesystem::path dataFolder, std::function<std::int64_t()> now, Log log,
                               IFaceJobs& faceJobs)
    : dataFolder_(std::move(dataFolder)), now_(std::move(now)), log_(std::move(log)), faceJobs_(faceJobs) {}

EngineOverlays::~EngineOverlays() = default;

Result<std::optional<std::string>> EngineOverlays::Load() {
  Result<PelmorantSettings> loaded = PelmorantSettings::Load(dataFolder_);
  MutexLock hold(lock);
  if (!loaded.Ok()) {
    // Nothing is saved during this run, so the unreadable file stays as it is.
    loadFailure_ = *loaded.Error();
    return Result<std::optional<std::string>>::Fail(*loadFailure_);
  }
  const PelmorantSettings settings = std::move(loaded).Value();
  for (const Overlay& overlay : *settings.Overlays) {
    // Kept either way, so that it is saved again; drawn only when it prepared.
    overlays_.push_back(overlay);
    Result<Frames> prepared = Prepare(overlay, nullptr);
    if (prepared.Ok()) {
      frames_[*overlay.Id] = std::move(prepared).Value();
    } else {
      log_("Overlay " + overlay.Id.value_or("") + " kept but not drawn: " + *prepared.Error());
    }
  }
  Publish();
  return Result<std::optional<std::string>>::Success(settings.SelectedClipId);
}

std::optional<std::string> EngineOverlays::LoadFailure() {
  MutexLock hold(lock);
  return loadFailure_;
}

void EngineOverlays::SetRestoring(bool restoring) {
  MutexLock hold(lock);
  restoring_ = restoring;
}

Result<> EngineOverlays::Save(const std::optional<std::string>& selectedClipId) {
  PelmorantSettings settings;
  {
    MutexLock hold(lock);
    if (loadFailure_ || restoring_) return Result<>::Success();
    // The list is copied under the lock and written to disk after its release. petsMoved_ is
    // cleared together with the copy, so a pet that moves during the write sets it again and is
    // not missed.
    petsMoved_ = false;
    settings.Overlays = std::make_shared<const std::vector<Overlay>>(overlays_);
  }
  settings.SelectedClipId = selectedClipId;
  return settings.Save(dataFolder_);
}

std::vector<Overlay> EngineOverlays::Overlays() {
  MutexLock hold(lock);
  return overlays_;
}

Result<Overlay> EngineOverlays::AddText(const std::string& text, std::int32_t x, std::int32_t y, float fontSize,
                                        double opacity, const std::string& colour, const std::string& fontFamily) {
  if (text.empty()) return Result<Overlay>::Fail("A text Overlay needs text.");
  // Written as !(fontSize > 0) so that NaN is refused too; a test for fontSize <= 0 would let it
  // through.
  if (!(fontSize > 0) || fontSize > kMaxFontSize) {
    return Result<Overlay>::Fail("Font size must be above 0 and at most " + std::to_string(int(kMaxFontSize)) + ".");
  }
  const Result<TextExtent> size = MeasureText(text, fontFamily, fontSize);
  if (!size.Ok()) return Result<Overlay>::Fail(*size.Error());
  return Add([&](const std::string& id) {
    // The measured size is capped, so a text 5000 pixels wide gets a box 4096 wide.
    Overlay overlay = Overlay::CreateText(id, text, x, y, std::min(size.Value().Width, kMaxTextSide),
                                          std::min(size.Value().Height, kMaxTextSide), fontSize, opacity);
    overlay.Color = colour;
    overlay.FontFamily = fontFamily;
    return overlay;
  });
}

Result<Overlay> EngineOverlays::AddImage(const std::filesystem::path& path, std::int32_t x, std::int32_t y,
                                         std::int32_t width, std::int32_t height, double opacity) {
  // The overlay keeps the absolute path, so a later run finds the image whatever its working
  // directory is.
  const std::string absolute = std::filesystem::absolute(path).string();
  return Add([&](const std::string& id) { return Overlay::CreateImage(id, absolute, x, y, width, height, opacity); });
}

Result<Overlay> EngineOverlays::Add(const std::function<Overlay(const std::string& id)>& make) {
  MutexLock hold(lock);
  // The id is chosen under the same lock that covers the push_back, so two calls cannot get the
  // same one. A failure in Prepare returns before the list or frames_ change.
  const Overlay overlay = make(NewId());
  Result<Frames> prepared = Prepare(overlay, nullptr);
  if (!prepared.Ok()) return Result<Overlay>::Fail(*prepared.Error());
  overlays_.push_back(overlay);
  frames_[*overlay.Id] = std::move(prepared).Value();
  Publish();
  return Result<Overlay>::Success(overlay);
}

Result<Overlay> EngineOverlays::Update(const std::string& id, const std::function<Overlay(const Overlay&)>& edit) {
  MutexLock hold(lock);
  return UpdateLocked(id, edit);
}

Result<Overlay> EngineOverlays::UpdateLocked(const std::string& id,
                                             const std::function<Overlay(const Overlay&)>& edit) {
  const auto found = std::find_if(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.Id == id; });
  if (found == overlays_.end()) return Result<Overlay>::Fail(NoOverlay(id));
  Overlay next = edit(*found);
  // edit may return anything, but the maps are keyed by Id and the kind is fixed, so both are put
  // back.
  next.Id = found->Id;
  next.Kind = found->Kind;
  // The old overlay goes along so that a mere move can reuse its frames. If this fails, the old
  // overlay and its frames stay in use.
  Result<Frames> prepared = Prepare(next, &*found);
  if (!prepared.Ok()) return Result<Overlay>::Fail(*prepared.Error());
  *found = next;
  frames_[id] = std::move(prepared).Value();
  Publish();
  return Result<Overlay>::Success(next);
}

Result<> EngineOverlays::Remove(const std::string& id) {
  MutexLock hold(lock);
  const auto removed = std::erase_if(overlays_, [&](const Overlay& o) { return o.Id == id; });
  if (removed == 0) return Result<>::Fail(NoOverlay(id));
  // NewId can give out a removed id again: with 1, 2 and 3 in the list, removing 3 makes the next
  // one 3. Anything left in these maps would pass to that new overlay, such as being held or a
  // waiting command.
  frames_.erase(id);
  renderCache_.erase(id);
  petCache_.erase(id);
  held_.erase(id);
  released_.erase(id);
  climbCommands_.erase(id);
  Publish();
  return Result<>::Success();
}

Result<TextExtent> EngineOverlays::MeasureText(const std::string& text, const std::string& fontFamily, float fontSize) {
  return OverlayRenderer::Measure(text, fontFamily, fontSize);
}

std::vector<std::string> EngineOverlays::PetActions(const std::string& id) {
  MutexLock hold(lock);
  std::vector<std::string> names;
  if (const auto pet = PetOf(id)) {
    for (const PetAction& action : pet->Actions()) names.push_back(action.Name);
  }
  return names;
}

Result<> EngineOverlays::PlayPet(const std::string& id, const std::string& name) {
  MutexLock hold(lock);
  // The list is checked first to tell an unknown id from an overlay that has no PetAnimation at
  // the moment.
  if (std::none_of(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.Id == id; })) {
    return Result<>::Fail(NoOverlay(id));
  }
  const auto pet = PetOf(id);
  if (!pet) return Result<>::Fail("Overlay " + id + " is not a pet (or is not on the frame).");
  if (auto refusal = pet->Command(name, now_())) return Result<>::Fail(*refusal);
  return Result<>::Success();
}

Result<> EngineOverlays::CommandPet(const std::string& id, const std::string& name) {
  {
    MutexLock hold(lock);
    const bool climbs =
        std::any_of(jobs_->begin(), jobs_->end(), [&](const FaceJob& job) { return job.Id == id && job.Climbs; });
    // A climbing pet does not play these two at once: the name waits for the next StepPet, and a
    // second one before that replaces the first.
    if (climbs && (EqualsIgnoringCase(name, "jump") || EqualsIgnoringCase(name, "ball"))) {
      climbCommands_[id] = name;
      return Result<>::Success();
    }
  }
  return PlayPet(id, name);
}

std::map<FaceCue, std::string> EngineOverlays::PetReactions(const std::string& id) {
  MutexLock hold(lock);
  const auto cached = renderCache_.find(id);
  if (!PetOf(id) || cached == renderCache_.end()) return {};
  return *cached->second.Image.Reactions;
}

std::optional<std::string> EngineOverlays::PetClimbUnavailable(const std::string& id) {
  MutexLock hold(lock);
  return ClimbMissing(id);
}

std::optional<std::string> EngineOverlays::ClimbMissing(const std::string& id) const {
  const auto pet = PetOf(id);
  const auto cached = renderCache_.find(id);
  if (!pet || cached == renderCache_.end()) return "Only a pet on the frame can live on you.";
  std::vector<std::string> loops, actions;
  for (const PetLoop& loop : pet->Loops()) loops.push_back(loop.Name);
  for (const PetAction& action : pet->Actions()) actions.push_back(action.Name);
  return PetClimb::Missing(loops, actions, cached->second.Image.Feet.has_value());
}

void EngineOverlays::HoldPet(const std::string& id, bool hold) {
  MutexLock guard(lock);
  if (hold) {
    held_.insert(id);
  } else if (held_.erase(id) > 0) {
    released_.insert(id);
  }
}

void EngineOverlays::StopWalking(const std::string& id) {
  MutexLock hold(lock);
  StopWalkingLocked(id);
}

void EngineOverlays::StopWalkingLocked(const std::string& id) {
  const auto pet = PetOf(id);
  if (!pet) return;
  const std::int64_t now = now_();
  const PetActivity activity = pet->Activity(now);
  if (EqualsIgnoringCase(activity.Loop, "walk") || EqualsIgnoringCase(activity.Loop, "walkLeft")) {
    pet->Command("idle", now);
  }
}

bool EngineOverlays::StepPet(const std::string& id, const PetStepFunction& step) {
  MutexLock hold(lock);
  const auto found = std::find_if(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.Id == id; });
  if (found == overlays_.end()) return false;
  PetStepView view;
  view.Rect = PixelRect{found->X, found->Y, found->Width, found->Height};
  // Erasing here shows the release to one step only; the command below is likewise handed over
  // once.
  view.Released = released_.erase(id) > 0;
  view.Held = held_.contains(id);
  if (const auto command = climbCommands_.find(id); command != climbCommands_.end()) {
    view.Command = command->second;
    climbCommands_.erase(command);
  }
  const std::shared_ptr<PetAnimation> pet = PetOf(id);
  view.Body = pet.get();
  if (const auto cached = renderCache_.find(id); cached != renderCache_.end()) view.Feet = cached->second.Image.Feet;
  // step runs with the lock held, so other callers wait for it. view.Body is a bare pointer, kept
  // valid by the local pet for the length of the call.
  const std::optional<PointI> corner = step(view);
  if (!corner || view.Held) return false;
  const Result<Overlay> moved = UpdateLocked(id, [&](Overlay overlay) {
    overlay.X = corner->X;
    overlay.Y = corner->Y;
    return overlay;
  });
  if (!moved.Ok()) return false;
  petsMoved_ = true;
  return true;
}

bool EngineOverlays::PetsMoved() {
  MutexLock hold(lock);
  return petsMoved_;
}

void EngineOverlays::UpdateFaceJobs() {
  MutexLock hold(lock);
  UpdateFaceJobsLocked();
}

void EngineOverlays::UpdateFaceJobsLocked() {
  auto jobs = std::make_shared<FaceJobs>();
  // When face jobs are not available the new list stays empty, so the loop over the old list below
  // stops each pet that was climbing.
  if (faceJobs_.Available()) {
    for (const Overlay& overlay : overlays_) {
      if (!overlay.Visible || !(overlay.FollowsFace || overlay.ReactsToFace || overlay.Climbs)) continue;
      const auto cached = renderCache_.find(*overlay.Id);
      if (!PetOf(*overlay.Id) || cached == renderCache_.end()) continue;
      FaceJob job;
      job.Id = *overlay.Id;
      job.Follows = overlay.FollowsFace;
      job.Reactions = cached->second.Image.Reactions;
      job.Reacts = overlay.ReactsToFace && !job.Reactions->empty();
      job.Climbs = overlay.Climbs && !ClimbMissing(job.Id);
      if (job.Follows || job.Reacts || job.Climbs) jobs->push_back(std::move(job));
    }
  }
  // jobs_ still holds the former list here. A pet that climbed in it and does not in the new one
  // is sent to idle if it was walking, and loses its waiting command, which would otherwise reach
  // a later climb.
  for (const FaceJob& old : *jobs_) {
    if (!old.Climbs) continue;
    if (std::any_of(jobs->begin(), jobs->end(), [&](const FaceJob& job) { return job.Id == old.Id && job.Climbs; })) {
      continue;
    }
    StopWalkingLocked(old.Id);
    climbCommands_.erase(old.Id);
  }
  // A new list replaces the old one instead of changing it, so a holder of the former shared
  // pointer can go on reading it.
  jobs_ = std::move(jobs);
  faceJobs_.JobsChanged(jobs_);
}

std::string EngineOverlays::NewId() const {
  std::uint64_t largest = 0;
  for (const Overlay& overlay : overlays_) {
    const std::string& id = overlay.Id.value_or("");
    std::uint64_t value = 0;
    // With the ids 7, 12 and 9a the largest is 12 and the new id 13; 9a parses as 9 but stops
    // before the end. A number too large for 64 bits gives an error and is passed over.
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    // Only an id of decimal digits alone counts.
    if (!id.empty() && error == std::errc() && end == id.data() + id.size()) largest = std::max(largest, value);
  }
  return std::to_string(largest + 1);
}

Result<EngineOverlays::Frames> EngineOverlays::Prepare(const Overlay& overlay, const Overlay* previous) {
  if (auto problem = overlay.Validate()) return Result<Frames>::Fail(*problem);
  const std::string& id = *overlay.Id;
  if (previous != nullptr && OnlyPlaceDiffers(*previous, overlay)) {
    const auto found = frames_.find(id);
    if (found != frames_.end() && found->second) {
      if (previous->X == overlay.X && previous->Y == overlay.Y) return Result<Frames>::Success(found->second);
      // With X going from 100 to 130 and Y unchanged, MovedBy gets 30 and 0. When it returns
      // nothing, the planes are built again below from the cached image.
      if (auto moved = found->second->MovedBy(overlay.X - previous->X, overlay.Y - previous->Y)) {
        return Result<Frames>::Success(std::move(moved));
      }
    }
  }
  const Overlay key = RenderingKey(overlay);
  auto cached = renderCache_.find(id);
  if (cached == renderCache_.end() || !(cached->second.Key == key)) {
    Result<OverlayImage> rendered = RenderOffThread(overlay);
    if (!rendered.Ok()) return Result<Frames>::Fail(*rendered.Error());
    // The cache is written only after a successful render, so a failure leaves the former entry.
    cached = renderCache_.insert_or_assign(id, Rendered{key, std::move(rendered).Value()}).first;
  }
  return Result<Frames>::Success(Animate(cached->second.Image, overlay));
}

Result<OverlayImage> EngineOverlays::RenderOffThread(const Overlay& overlay) {
  std::promise<Result<OverlayImage>> done;
  // The job refers to locals of this call, which works because get below waits until the job has
  // set its result. An exception thrown while rendering travels through the promise and comes out
  // of get on the caller's thread.
  renderer_.Post([&] {
    try {
      done.set_value(OverlayRenderer::Render(overlay));
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  return done.get_future().get();
}

EngineOverlays::Frames EngineOverlays::Animate(const OverlayImage& image, const Overlay& overlay) {
  bool visible = false;
  std::shared_ptr<OverlayAnimation> animation = AnimationOf(image, overlay, visible);
  // A pet whose idle frames do not show becomes a plain animation, so PetOf finds no pet and it
  // gets no face job or command.
  if (!visible || !image.IsPet()) return animation;

  std::vector<PetLoop> loops{{image.IdleName, animation, image.IdleExitsMs, "rest"}};
  for (const PetLoopImage& loop : *image.Loops) {
    loops.push_back({loop.Name, AnimationOf(loop.Clip, overlay, visible), loop.ExitsMs, loop.Pose});
  }
  std::vector<PetAction> actions;
  for (const PetActionImage& action : *image.Actions) {
    actions.push_back(
        {action.Name, AnimationOf(action.Clip, overlay, visible), action.From, action.To, action.Interrupts});
  }
  std::vector<std::string> loopNames, actionNames;
  for (const PetLoop& loop : loops) loopNames.push_back(loop.Name);
  for (const PetAction& action : actions) actionNames.push_back(action.Name);
  // The pet goes on with what it was doing when it plays the same clips.
  PetSchedule& schedule = petCache_[*overlay.Id];
  // Names are compared in order. A pet rebuilt at another place or opacity has the same ones and
  // keeps its State, while a first entry, just made by operator[], has none and gets a fresh one.
  if (!schedule.State || schedule.Loops != loopNames || schedule.Actions != actionNames) {
    schedule = PetSchedule{std::make_shared<PetState>(), std::move(loopNames), std::move(actionNames)};
  }
  return std::make_shared<PetAnimation>(std::move(loops), std::move(actions), schedule.State);
}

void EngineOverlays::Publish() {
  auto list = std::make_shared<VisibleOverlays::List>();
  for (const Overlay& overlay : overlays_) {
    if (!overlay.Visible) continue;
    const auto found = frames_.find(*overlay.Id);
    // The list follows the order of overlays_; an overlay that failed to prepare in Load has no
    // frames and is left out.
    if (found != frames_.end() && found->second) list->push_back(found->second);
  }
  drawing_.Publish(std::move(list));
  // The jobs depend on visibility and frames, which may just have changed, so they are rebuilt
  // with each publish.
  UpdateFaceJobsLocked();
}

std::shared_ptr<PetAnimation> EngineOverlays::PetOf(const std::string& id) const {
  const auto found = frames_.find(id);
  // The cast gives null for an animation that is not a pet, so callers need a single null check
  // for both cases.
  return found == frames_.end() ? nullptr : std::dynamic_pointer_cast<PetAnimation>(found->second);
}

}  // namespace pelmorant
