/*
 * Stores and removes markup and turns it into the GuestScene to be shown at a given time. strokes_
 * owns the strokes, strokeOrder_ points to them in arrival order and tallies_ counts per author,
 * so each change must touch all three. Scene also tidies up: it drops spent waves and strokes that
 * have faded out, which is why it isn't const. Animating tells whether time alone still changes
 * the picture.
 */
#include <algorithm>
#include <memory>

#include "model/markup/MarkupGuestSide.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kGuestFadeTime = 4 * kTicksPerSecond;
constexpr std::int64_t kGuestFadeOut = kTicksPerSecond / 2;
// 0.6 seconds; multiplying before dividing keeps the whole-number division from cutting the
// fraction away.
constexpr std::int64_t kGuestWaveLife = 6 * kTicksPerSecond / 10;
constexpr float kGuestWaveRadius = 40;

// 1, or for an ended fading stroke the share of its last half second still to go.
float GuestStrokeAlpha(const MarkupGuestSide::Stroke& stroke, std::int64_t now) {
  if (!stroke.Fade || !stroke.Ended) return 1;
  const std::int64_t left = kGuestFadeTime - (now - stroke.EndedAt);
  if (left <= 0) return 0;
  // A stroke that ended 3.75 seconds ago has 0.25 seconds left, so its alpha is 0.25 / 0.5 = 0.5.
  // Until 3.5 seconds the quotient is 1 or more and is capped at 1.
  return std::min(1.0f, static_cast<float>(static_cast<double>(left) / kGuestFadeOut));
}

template <typename T>
GuestList<T> GuestShare(std::vector<T> items) {
  if (items.empty()) return EmptyGuestList<T>();
  return std::make_shared<const std::vector<T>>(std::move(items));
}

}  // namespace

void MarkupGuestSide::EndStroke(Stroke& stroke, std::int64_t now) {
  stroke.Ended = true;
  stroke.EndedAt = now;
  // The points move into a shared constant list, so later scenes can hand out the same list
  // without copying. The stroke must not have ended before.
  stroke.Frozen = std::make_shared<const std::vector<InkPoint>>(std::move(stroke.Open));
  stroke.Open = {};
}

// The key must be new: the tally is raised before the emplace, which would leave an existing
// stroke as it is.
void MarkupGuestSide::AddStroke(const Key& key, Stroke stroke) {
  Tally& tally = tallies_[key.first];
  ++tally.Strokes;
  // Counted before the stroke is moved away.
  tally.Points += stroke.PointCount();
  const auto entry = strokes_.emplace(key, std::move(stroke)).first;
  strokeOrder_.emplace_back(key, &entry->second);
}

// Removes many strokes in one pass over strokeOrder_, where RemoveStroke searches the order for a
// single one. The tally is lowered first, because erasing from strokes_ destroys the stroke the
// entry points to.
template <typename Drop>
std::size_t MarkupGuestSide::RemoveStrokesWhere(Drop drop) {
  return std::erase_if(strokeOrder_, [&](const std::pair<Key, Stroke*>& entry) {
    const auto& [key, stroke] = entry;
    if (!drop(key, *stroke)) return false;
    Tally& tally = tallies_[key.first];
    --tally.Strokes;
    tally.Points -= stroke->PointCount();
    // If the guest's stroke in progress goes, its press goes too, so that nothing continues a
    // stroke that no longer exists.
    if (myId_ && ownStroke_ && key == Key{*myId_, *ownStroke_}) ForgetPress();
    strokes_.erase(key);
    return true;
  });
}

bool MarkupGuestSide::RemoveStroke(const Key& key) {
  const auto found = strokes_.find(key);
  if (found == strokes_.end()) return false;
  Tally& tally = tallies_[key.first];
  --tally.Strokes;
  tally.Points -= found->second.PointCount();
  strokeOrder_.erase(std::find(strokeOrder_.begin(), strokeOrder_.end(), std::pair{key, &found->second}));
  strokes_.erase(found);
  return true;
}

bool MarkupGuestSide::RemoveText(const Key& key) {
  if (texts_.erase(key) == 0) return false;
  --tallies_[key.first].Texts;
  return true;
}

bool MarkupGuestSide::RemoveMarkupOf(std::int32_t author, bool others) {
  // For author 5, others false matches the keys of 5, and others true matches all keys but those
  // of 5, the host's included.
  const auto matches = [&](const Key& key) { return (key.first == author) != others; };
  const std::size_t strokes = RemoveStrokesWhere([&](const Key& key, const Stroke&) { return matches(key); });
  const std::size_t texts = std::erase_if(texts_, [&](const auto& entry) {
    if (!matches(entry.first)) return false;
    --tallies_[entry.first.first].Texts;
    return true;
  });
  return strokes + texts > 0;
}

void MarkupGuestSide::ForgetAll() {
  strokes_.clear();
  strokeOrder_.clear();
  texts_.clear();
  tallies_.clear();
  pointers_.clear();
  rings_.clear();
  ForgetPress();
}

std::optional<std::int32_t> MarkupGuestSide::MyColourNumber() const {
  if (!myId_) return std::nullopt;
  const auto member = members_.find(*myId_);
  if (member == members_.end()) return std::nullopt;
  return member->second.Color;
}

std::uint32_t MarkupGuestSide::Mine() const {
  if (myId_) {
    const auto member = members_.find(*myId_);
    // The roster's colour wins; the one from the "allow" message serves until the roster lists
    // this guest.
    if (member != members_.end()) return member->second.Argb;
  }
  return myArgb_;
}

std::optional<std::uint32_t> MarkupGuestSide::ColourOf(std::int32_t author, std::optional<std::uint32_t> own) const {
  if (author == 0) return own;
  if (author == myId_) return Mine();
  const auto member = members_.find(author);
  // No colour for an unknown author, which makes Scene skip that author's markup without deleting
  // it.
  if (member == members_.end()) return std::nullopt;
  return member->second.Argb;
}

std::vector<PaletteColour> MarkupGuestSide::Colours() const {
  const std::optional<std::int32_t> mine = MyColourNumber();
  std::vector<PaletteColour> colours;
  colours.reserve(palette_.size());
  for (std::size_t index = 0; index < palette_.size(); ++index) {
    const auto number = static_cast<std::int32_t>(index);
    const bool isMine = mine == number;
    bool taken = number == hostColor_;
    // The guest's own colour isn't taken on its own account, only if the host or another member
    // has the same number.
    for (const auto& [id, member] : members_) taken |= id != myId_ && member.Color == number;
    colours.push_back(PaletteColour{number, palette_[index].first, palette_[index].second, taken, isMine});
  }
  return colours;
}

GuestScene MarkupGuestSide::Scene(std::int64_t now) {
  std::erase_if(rings_, [&](const Ring& ring) { return now - ring.Started >= kGuestWaveLife; });

  // One pass in arrival order; a member's colour is looked up once per run of its strokes, and
  // what has faded out is dropped after the pass.
  std::vector<SeenStroke> strokes;
  strokes.reserve(strokeOrder_.size());
  bool fadedOut = false;
  // 0 stands for no lookup yet, as host strokes never use it. Strokes by 3, 3 and 5 need two
  // lookups.
  std::int32_t colourAuthor = 0;
  std::optional<std::uint32_t> authorColour;
  for (const auto& [key, stroke] : strokeOrder_) {
    const float alpha = GuestStrokeAlpha(*stroke, now);
    if (alpha <= 0) {
      fadedOut = true;
      continue;
    }
    if (key.first != 0 && key.first != colourAuthor) {
      colourAuthor = key.first;
      authorColour = ColourOf(key.first, std::nullopt);
    }
    const std::optional<std::uint32_t> argb = key.first == 0 ? stroke->Argb : authorColour;
    if (!argb) continue;
    // An open stroke can still grow, so the scene gets a copy of its points; an ended one shares
    // its frozen list.
    GuestList<InkPoint> points =
        stroke->Ended ? stroke->Frozen : std::make_shared<const std::vector<InkPoint>>(stroke->Open);
    strokes.push_back(SeenStroke{*argb, stroke->Width, alpha, std::move(points)});
  }
  // Erasing inside the loop would disturb the strokeOrder_ being walked. The same now gives the
  // same alphas, so exactly the strokes skipped above are removed.
  if (fadedOut) {
    RemoveStrokesWhere([&](const Key&, const Stroke& stroke) { return GuestStrokeAlpha(stroke, now) <= 0; });
  }
  std::vector<SeenText> texts;
  for (const auto& [key, typed] : texts_) {
    const std::optional<std::uint32_t> argb = ColourOf(key.first, typed.Argb);
    if (argb) texts.push_back(SeenText{*argb, typed.At, typed.Size, typed.Value});
  }
  std::vector<SeenWave> waves;
  for (const Ring& ring : rings_) {
    // c falls from 1 to 0 over the wave's life. Halfway, at 0.3 seconds, it is 0.5 and the radius
    // is (1 - 0.25) * 40 = 30, so the ring grows fast at first and then slows.
    const float c = 1 - static_cast<float>(static_cast<double>(now - ring.Started) / kGuestWaveLife);
    waves.push_back(SeenWave{ring.Argb, ring.At, (1 - c * c) * kGuestWaveRadius, c});
  }
  std::vector<SeenPointer> pointers;
  for (const auto& [id, at] : pointers_) {
    const auto member = members_.find(id);
    if (member != members_.end()) pointers.push_back(SeenPointer{member->second.Argb, member->second.Name, at});
  }
  return GuestScene{GuestShare(std::move(strokes)), GuestShare(std::move(texts)), GuestShare(std::move(waves)),
                    GuestShare(std::move(pointers))};
}

bool MarkupGuestSide::Animating(std::int64_t now) const {
  return std::any_of(rings_.begin(), rings_.end(), [&](const Ring& ring) { return now - ring.Started < kGuestWaveLife; }) ||
         std::any_of(strokes_.begin(), strokes_.end(), [&](const auto& entry) {
           // An open fading stroke doesn't count, since its fade starts only when it ends.
           return entry.second.Fade && entry.second.Ended && GuestStrokeAlpha(entry.second, now) > 0;
         });
}

}  // namespace pelmorant
