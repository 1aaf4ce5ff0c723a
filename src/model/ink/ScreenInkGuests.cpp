/*
 * Takes in the marks of guests and manages marks that last a limited time. PlaceGuestTarget sets
 * the area that AddGuestMoments needs to place waves, so it has to come first for waves to appear.
 * Prune drops what has run out, and NeedsAnimation tells whether something is still changing or
 * waiting to vanish. Times are ticks of 100 ns. A guest's wave sits in both Waves and GuestWaves
 * and must leave both together.
 */
#include <algorithm>
#include <memory>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kWaveLifeTicks = ScreenInk::kWaveLife.count();
// A click wave's second ring starts after 0.15 s.
constexpr std::int64_t kSecondRingTicks = 1'500'000;

// The end is exclusive, as in Rings: at exactly the full life the wave is over.
bool WaveRunOut(const ClickWave& wave, std::int64_t now) { return now - wave.Started.count() >= kWaveLifeTicks; }
bool NoteRunOut(const InkNote& note, std::int64_t now) {
  return now - note.Shown.count() >= ScreenInk::kNoteLife.count();
}

}  // namespace

void ScreenInk::PlaceGuestTarget(std::optional<InkRect> area) {
  ShowsGuests = area.has_value();
  // Without an area the old GuestArea stays, so read it only while ShowsGuests is true.
  if (area) GuestArea = *area;
}

void ScreenInk::ShowGuestOverlay(const GuestOverlay& overlay) {
  GuestTexts = overlay.Texts;
  GuestPointers = overlay.Pointers;
}

void ScreenInk::AddGuestMoments(const GuestMoments& moments, std::int64_t now) {
  const auto& cleared = *moments.Cleared;
  // Clearing comes before adding, so a stroke that fades in the same batch stays even if its guest
  // was cleared.
  std::erase_if(FadingGuestStrokes, [&](const FadingGuestStroke& fading) {
    return std::find(cleared.begin(), cleared.end(), fading.Stroke.Guest) != cleared.end();
  });
  for (const auto& stroke : *moments.Faded) FadingGuestStrokes.push_back({stroke, TimeSpan(now)});
  // Fading strokes are kept even with no target shown, but waves are dropped, as their surface
  // position depends on GuestArea.
  if (!ShowsGuests) return;
  for (const auto& wave : *moments.Waves) {
    auto added = std::make_shared<const ClickWave>(ClickWave{ToSurface(wave.At, GuestArea), wave.Color, TimeSpan(now)});
    Waves.push_back(added);
    GuestWaves.insert(std::move(added));
  }
}

bool ScreenInk::Prune(std::int64_t now) {
  // Strokes that don't fade or are still being drawn have an alpha of 1, so they stay.
  std::size_t removed = std::erase_if(Strokes, [&](const auto& stroke) { return Alpha(*stroke, now) == 0; });
  removed += std::erase_if(Waves, [&](const std::shared_ptr<const ClickWave>& wave) {
    if (!WaveRunOut(*wave, now)) return false;
    // Otherwise the set would keep the finished wave alive through its shared pointer.
    GuestWaves.erase(wave);
    return true;
  });
  removed += std::erase_if(Notes, [&](const InkNote& note) { return NoteRunOut(note, now); });
  removed += std::erase_if(FadingGuestStrokes, [&](const auto& stroke) { return Alpha(stroke, now) == 0; });
  return removed > 0;
}

bool ScreenInk::NeedsAnimation(std::int64_t now) const {
  return std::any_of(Waves.begin(), Waves.end(), [&](const auto& wave) { return !WaveRunOut(*wave, now); }) ||
         std::any_of(Notes.begin(), Notes.end(), [&](const InkNote& note) { return !NoteRunOut(note, now); }) ||
         std::any_of(
             Strokes.begin(), Strokes.end(),
             [&](const auto& stroke) { return stroke->Fading() && stroke->EndedAt() && Alpha(*stroke, now) > 0; }) ||
         std::any_of(FadingGuestStrokes.begin(), FadingGuestStrokes.end(),
                     [&](const auto& stroke) { return Alpha(stroke, now) > 0; });
}

std::vector<WaveRing> ScreenInk::Rings(const ClickWave& wave, std::int64_t now, float maxRadius) {
  const std::int64_t age = now - wave.Started.count();
  if (age >= kWaveLifeTicks) return {};
  std::vector<WaveRing> rings{Ring(static_cast<float>(static_cast<double>(age) / kWaveLifeTicks), maxRadius)};
  if (age >= kSecondRingTicks) {
    // The second ring's progress covers the remaining life, so both rings finish together.
    rings.push_back(
        Ring(static_cast<float>(static_cast<double>(age - kSecondRingTicks) / (kWaveLifeTicks - kSecondRingTicks)),
             maxRadius * 0.6f));
  }
  return rings;
}

WaveRing ScreenInk::Ring(float t, float maxRadius) {
  const float c = 1 - std::clamp(t, 0.0f, 1.0f);
  return {maxRadius * (1 - c * c), c};
}

}  // namespace pelmorant
