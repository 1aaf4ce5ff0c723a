// Rendering a pet: every clip of its manifest at the overlay's size, checked against the
// durations the manifest gives.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "engine/overlays/OverlayRenderer.h"
#include "model/core/EnumMembers.h"
#include "model/core/NumberText.h"
#include "model/overlays/OverlayAnimation.h"
#include "model/pets/PetManifest.h"
#include "platform/picture/PictureCodec.h"

namespace pelmorant {
namespace {

// The tolerance between a clip's frame delays and the duration pet.json gives it.
constexpr double kDurationToleranceMs = 20;

// One clip still to be rendered. DurationMs is what the manifest gives, which RenderPet compares
// with the delays found in the file.
struct PetClip {
  std::string Name;
  std::filesystem::path Path;
  double DurationMs = 0;
};

// The idle clip, then the actions, then the loops, in manifest order.
std::vector<PetClip> ClipsOf(const PetManifest& manifest) {
  std::vector<PetClip> clips;
  // RenderPet finds the rendered clips again by position, so idle must stay first and the actions
  // must stay ahead of the loops.
  clips.push_back({manifest.Idle->Name.value_or(""), manifest.PathOf(*manifest.Idle), manifest.Idle->DurationMs});
  for (const auto& action : *manifest.Actions) {
    clips.push_back({action->Name.value_or(""), manifest.PathOf(*action), action->DurationMs});
  }
  if (manifest.Loops) {
    for (const auto& loop : *manifest.Loops) clips.push_back({loop->Name.value_or(""), manifest.PathOf(*loop), loop->DurationMs});
  }
  return clips;
}

// Counts as RenderImage does: only GIF and WebP can have several frames, any other format is one.
// The two must agree, or the budget check would judge a different number of frames than is
// rendered.
std::int32_t FramesOf(const std::filesystem::path& path) {
  const PictureInfo info = PictureCodec::Probe(path);
  return info.Format == PictureFormat::Gif || info.Format == PictureFormat::Webp ? info.FrameCount : 1;
}

std::map<FaceCue, std::string> ReactionsOf(const PetManifest& manifest) {
  std::map<FaceCue, std::string> reactions;
  if (!manifest.Reactions) return reactions;
  // Goes through the known cues rather than the manifest's entries, so an entry whose key matches
  // no cue name is left out.
  for (const auto& [cue, name] : EnumMembers<FaceCue>::All) {
    const auto found = manifest.Reactions->find(PetManifest::CueName(cue));
    if (found != manifest.Reactions->end()) reactions.emplace(cue, found->second);
  }
  return reactions;
}

}  // namespace

Result<OverlayImage> OverlayRenderer::RenderPet(const Overlay& overlay) {
  const std::string prefix = "Overlay " + overlay.Id.value_or("") + ": ";
  Result<PetManifest> loaded = PetManifest::Load(overlay.ImagePath.value_or(""));
  if (!loaded.Ok()) return Result<OverlayImage>::Fail(prefix + *loaded.Error());
  const PetManifest manifest = std::move(loaded).Value();

  const std::vector<PetClip> clips = ClipsOf(manifest);
  std::int64_t total = 0;
  for (const PetClip& clip : clips) {
    std::error_code ignored;
    // Tested before FramesOf opens the file, so that a missing clip is reported by its name. With
    // the error code overload, a path that cannot be queried counts as missing instead of
    // throwing.
    if (!std::filesystem::exists(clip.Path, ignored)) {
      return Result<OverlayImage>::Fail(prefix + "the pet's " + clip.Name + " clip is missing: " + clip.Path.string());
    }
    total += FramesOf(clip.Path);
  }
  const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
  // All clips are held in memory together, so the budget is judged on their sum before any is
  // decoded: clips of 40, 60 and 100 frames count as 200 frames at the overlay's size. The sum is
  // kept in 64 bits and capped above, so it cannot wrap.
  if (auto refusal = OverlayAnimation::CheckBudget(overlay.Width, overlay.Height, frames, kPetBudget)) {
    return Result<OverlayImage>::Fail(prefix + *refusal);
  }

  std::vector<OverlayImage> images;
  for (const PetClip& clip : clips) {
    Overlay copy = overlay;
    // Only the path changes. The id and size stay the pet's, so errors name the overlay and all
    // clips come out equally large.
    copy.ImagePath = clip.Path.string();
    Result<OverlayImage> image = RenderImage(copy, kPetBudget);
    if (!image.Ok()) return image;
    std::int64_t playsMs = 0;
    for (const std::int32_t delay : *image.Value().DelaysMs) playsMs += delay;
    // A difference of exactly the tolerance passes: 10 frames of 100 ms play for 1000 ms, which
    // fits a stated 1020 ms but not 1021.
    if (std::abs(static_cast<double>(playsMs) - clip.DurationMs) > kDurationToleranceMs) {
      return Result<OverlayImage>::Fail(fmt::format("{}the pet's {} clip plays for {} ms, but pet.json says {} ms.",
                                                    prefix, clip.Name, playsMs, ShortestText(clip.DurationMs)));
    }
    images.push_back(std::move(image).Value());
  }

  // The idle clip's frames are the pet's own frames; the rest of the pet is added to this copy.
  OverlayImage pet = images.front();
  pet.IdleExitsMs = manifest.IdleExitsMs ? manifest.IdleExitsMs : std::make_shared<const std::vector<double>>();
  pet.IdleName = manifest.Idle->Name.value_or("idle");
  const std::size_t actionCount = manifest.Actions->size();
  std::vector<PetActionImage> actions;
  for (std::size_t i = 0; i < actionCount; ++i) {
    const PetClipFile& action = *(*manifest.Actions)[i];
    // Image 0 is idle, so action i is at 1 + i and loop i follows all actions: with 2 actions, the
    // first loop is image 3.
    actions.push_back({action.Name.value_or(""), images[1 + i], action.From.value_or("rest"),
                       action.To.value_or("rest"), action.Interrupts});
  }
  std::vector<PetLoopImage> loops;
  if (manifest.Loops) {
    for (std::size_t i = 0; i < manifest.Loops->size(); ++i) {
      const PetLoopFile& loop = *(*manifest.Loops)[i];
      loops.push_back({loop.Name.value_or(""), images[1 + actionCount + i],
                       loop.ExitsMs ? loop.ExitsMs : std::make_shared<const std::vector<double>>(),
                       loop.Pose.value_or("rest")});
    }
  }
  pet.Actions = std::make_shared<const std::vector<PetActionImage>>(std::move(actions));
  pet.Loops = std::make_shared<const std::vector<PetLoopImage>>(std::move(loops));
  pet.Reactions = std::make_shared<const std::map<FaceCue, std::string>>(ReactionsOf(manifest));
  if (manifest.Feet) {
    // The feet are given in the manifest's pixels and move with the scaling: X 100 in a manifest
    // 200 wide becomes 150 on an overlay 300 wide.
    pet.Feet = PointF{static_cast<float>(manifest.Feet->X * overlay.Width / manifest.Width),
                      static_cast<float>(manifest.Feet->Y * overlay.Height / manifest.Height)};
  }
  return Result<OverlayImage>::Success(std::move(pet));
}

}  // namespace pelmorant
