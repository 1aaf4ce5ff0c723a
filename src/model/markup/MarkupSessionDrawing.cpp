/*
 * Applies an admitted guest's drawing messages to its strokes, texts and pointer, and ends its
 * drawing when it leaves or loses the right to draw. A stroke is opened by Down, grown by Points
 * and ended by Up or StopDrawing; a fading one then passes through Fade into faded_, where it
 * waits for TakeMoments. Three records must change together: the guest's Strokes map, its
 * PointTotal and the session-wide strokeOrder_. A message with a missing or unusable value, or one
 * that would break a limit, changes nothing and gives None.
 */
#include <algorithm>
#include <memory>

#include "model/markup/MarkupSession.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

constexpr double kSessionMinWidth = 1;
constexpr double kSessionMaxWidth = 40;
constexpr double kSessionMaxTextSize = 10'000;

std::optional<InkPoint> SessionSpot(const MarkupElement& message) {
  const std::optional<float> x = MarkupWire::Number(message, "x", 0, 1);
  const std::optional<float> y = MarkupWire::Number(message, "y", 0, 1);
  if (!x || !y) return std::nullopt;
  return InkPoint{*x, *y};
}

std::optional<std::int32_t> SessionId(const MarkupElement& message) {
  return MarkupWire::Integer(message, "id", 1, INT32_MAX);
}

}  // namespace

// Call this once per stroke: a second call would replace Frozen with a list made from the emptied
// Open. Up and StopDrawing test Ended first.
void MarkupSession::Stroke::End() {
  Ended = true;
  Frozen = std::make_shared<const std::vector<InkPoint>>(std::move(Open));
  Open = {};
}

// An ended stroke shares its one frozen list at no copying cost. Open points are copied because
// Points may still add to them, and a view already handed out must not change.
GuestList<InkPoint> MarkupSession::Stroke::Snapshot() const {
  return Ended ? Frozen : std::make_shared<const std::vector<InkPoint>>(Open);
}

MarkupChange MarkupSession::Down(Guest& guest, const Message& message) {
  const std::optional<std::int32_t> id = SessionId(message);
  const std::optional<InkPoint> at = SessionSpot(message);
  const std::optional<float> width = MarkupWire::Number(message, "w", kSessionMinWidth, kSessionMaxWidth);
  const std::optional<bool> fade = MarkupWire::OptionalBool(message, "fade");
  // An id is refused while its stroke is kept, ended or not, and is free again after a fade or a
  // clear. At 49,999 points a new stroke still fits; at 50,000 it does not.
  if (!id || !at || !width || !fade || guest.Strokes.contains(*id) || guest.Strokes.size() >= kMaxStrokes ||
      guest.PointTotal >= kMaxPoints) {
    return MarkupChange::None;
  }
  Stroke& stroke = guest.Strokes[*id];
  // Each stroke thus holds at least one point, which CatchUp relies on when it reads points[0].
  stroke.Open.push_back(*at);
  stroke.Width = *width;
  stroke.Fading = *fade;
  guest.PointTotal += 1;
  strokeOrder_.emplace_back(guest.Id, *id);
  return MarkupChange::Markup;
}

MarkupChange MarkupSession::Points(Guest& guest, const Message& message) {
  const std::optional<std::int32_t> id = SessionId(message);
  if (!id) return MarkupChange::None;
  const auto found = guest.Strokes.find(*id);
  if (found == guest.Strokes.end() || found->second.Ended) return MarkupChange::None;
  const std::optional<std::vector<InkPoint>> points = MarkupWire::Points(message);
  if (!points) return MarkupChange::None;
  Stroke& stroke = found->second;
  const auto count = static_cast<std::int64_t>(points->size());
  // A batch is taken whole or not at all: a stroke of 9,500 points refuses 600 more, since 10,100
  // is above 10,000, and stays open for a smaller batch.
  if (stroke.Open.size() + points->size() > kMaxStrokePoints || guest.PointTotal + count > kMaxPoints) {
    return MarkupChange::None;
  }
  stroke.Open.insert(stroke.Open.end(), points->begin(), points->end());
  guest.PointTotal += count;
  return MarkupChange::Markup;
}

MarkupChange MarkupSession::Up(Guest& guest, const Message& message) {
  const std::optional<std::int32_t> id = SessionId(message);
  if (!id) return MarkupChange::None;
  const auto found = guest.Strokes.find(*id);
  if (found == guest.Strokes.end() || found->second.Ended) return MarkupChange::None;
  // Must come before Fade, which hands on the frozen list.
  found->second.End();
  return found->second.Fading ? Fade(guest, *id) : MarkupChange::Markup;
}

MarkupChange MarkupSession::Text(Guest& guest, const Message& message) {
  const std::optional<std::int32_t> id = SessionId(message);
  const std::optional<InkPoint> at = SessionSpot(message);
  const std::optional<float> size = MarkupWire::Number(message, "s", 0, kSessionMaxTextSize);
  const std::optional<std::string_view> value = MarkupWire::String(message, "v");
  if (!id || !at || !size || !value) return MarkupChange::None;
  const bool known = guest.Texts.contains(*id);
  // The limit holds for new ids only; with 100 texts kept, an existing one can still be edited or
  // deleted.
  if (!known && guest.Texts.size() >= kMaxTexts) return MarkupChange::None;
  std::string text = MarkupWire::Text(*value);
  // A text that is empty after filtering deletes the one with that id.
  if (text.empty()) {
    guest.Texts.erase(*id);
  } else {
    guest.Texts[*id] = GuestText{guest.Id, *guest.Color, *at, MarkupWire::TextSize(*size), std::move(text)};
  }
  return MarkupChange::Overlay;
}

MarkupChange MarkupSession::Wave(Guest& guest, const Message& message) {
  const std::optional<InkPoint> at = SessionSpot(message);
  if (!at) return MarkupChange::None;
  waves_.push_back(GuestWave{guest.Id, *guest.Color, *at});
  return MarkupChange::Moments;
}

MarkupChange MarkupSession::Pointer(Guest& guest, const Message& message) {
  // With both coordinates absent the pointer is hidden. With just one absent, SessionSpot fails
  // and the old pointer stays.
  if (!message.Member("x") && !message.Member("y")) {
    guest.Pointer.reset();
    return MarkupChange::Overlay;
  }
  const std::optional<InkPoint> at = SessionSpot(message);
  if (!at) return MarkupChange::None;
  guest.Pointer = *at;
  return MarkupChange::Overlay;
}

// Open strokes go too, so later "pts" and "up" messages for them find no stroke and are ignored.
// The pointer stays, as do waves and faded strokes already collected for TakeMoments.
MarkupChange MarkupSession::ClearMine(Guest& guest) {
  guest.Strokes.clear();
  guest.Texts.clear();
  guest.PointTotal = 0;
  std::erase_if(strokeOrder_, [&](const auto& entry) { return entry.first == guest.Id; });
  cleared_.push_back(guest.Id);
  return MarkupChange::Markup | MarkupChange::Overlay | MarkupChange::Moments;
}

MarkupChange MarkupSession::Colour(Guest& guest, const Message& message) {
  const std::optional<std::int32_t> number = MarkupWire::Integer(message, "c", 0, kInkColorCount - 1);
  if (!number) return MarkupChange::None;
  const auto color = static_cast<InkColor>(*number);
  // The guest's own colour counts as taken, so choosing it again reports no change.
  if (Taken(color)) return MarkupChange::None;
  guest.Color = color;
  // Texts hold their own copy of the colour, whereas Markup reads the guest's colour whenever it
  // builds a view. Strokes already in faded_ keep the old one.
  for (auto& [id, text] : guest.Texts) text.Color = color;
  return MarkupChange::Guests | MarkupChange::Markup | MarkupChange::Overlay;
}

// Used by SetCanDraw and Leave. The guest sends no valid endings after that, so the host queues
// the pointer's hiding and an Up for each open stroke on its behalf.
MarkupChange MarkupSession::StopDrawing(Guest& guest) {
  MarkupChange change = MarkupChange::None;
  if (guest.Pointer) {
    guest.Pointer.reset();
    outbox_.push_back(MarkupWire::HidePointer(guest.Id));
    change |= MarkupChange::Overlay;
  }
  // Fade erases from the map being walked here, which would invalidate the loop's iterator, so the
  // ids wait until the loop is done.
  std::vector<std::int32_t> fading;
  for (auto& [id, stroke] : guest.Strokes) {
    if (stroke.Ended) continue;
    stroke.End();
    outbox_.push_back(MarkupWire::Up(guest.Id, id));
    change |= MarkupChange::Markup;
    if (stroke.Fading) fading.push_back(id);
  }
  for (const std::int32_t id : fading) change |= Fade(guest, id);
  return change;
}

// The stroke must exist and have ended. Its shared point list lives on in faded_ after the erase.
MarkupChange MarkupSession::Fade(Guest& guest, std::int32_t strokeId) {
  const auto found = guest.Strokes.find(strokeId);
  const Stroke& stroke = found->second;
  faded_.push_back(GuestStroke{guest.Id, *guest.Color, stroke.Width, stroke.Frozen, true});
  // Gives the points back to the guest's allowance: at 50,000 kept, fading a stroke of 300 leaves
  // 49,700. It has to read the count before the erase.
  guest.PointTotal -= static_cast<std::int64_t>(stroke.PointCount());
  guest.Strokes.erase(found);
  ForgetStrokeOrder(guest.Id, strokeId);
  return MarkupChange::Markup | MarkupChange::Moments;
}

void MarkupSession::ForgetStrokeOrder(std::int32_t guest, std::int32_t strokeId) {
  // Down refuses an id still in use, so a pair occurs at most once; the erase keeps the order of
  // the others.
  const auto entry = std::find(strokeOrder_.begin(), strokeOrder_.end(), std::pair{guest, strokeId});
  if (entry != strokeOrder_.end()) strokeOrder_.erase(entry);
}

}  // namespace pelmorant
