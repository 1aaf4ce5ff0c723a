/*
 * Reads the relay's messages and updates what the guest knows: its own state, the roster and
 * palette, and each author's strokes, texts, waves and pointers. Receive drops everything once the
 * session has ended; Parse then splits messages with a "from", which need the In phase and a known
 * author, from those about the session. Handlers check their members before storing, and the
 * limits rest on tallies_, which must change together with strokes_ and texts_. The boolean
 * results travel back through Receive.
 */
#include <algorithm>

#include "model/markup/MarkupGuestSide.h"
#include "model/markup/MarkupWire.h"
#include "model/markup/SessionToken.h"

namespace pelmorant {
namespace {

constexpr float kGuestDefaultWidth = 4;
constexpr float kGuestDefaultTextSize = 32;
constexpr std::size_t kGuestMaxPalette = 12;

std::optional<InkPoint> GuestSpot(const MarkupElement& message) {
  const std::optional<float> x = MarkupWire::Number(message, "x", 0, 1);
  const std::optional<float> y = MarkupWire::Number(message, "y", 0, 1);
  if (!x || !y) return std::nullopt;
  return InkPoint{*x, *y};
}

std::optional<std::int32_t> GuestId(const MarkupElement& message) {
  return MarkupWire::Integer(message, "id", 1, INT32_MAX);
}

// A colour number as the roster tells it: 0 to 99 cut to a whole number, else -1.
std::int32_t GuestColourNumber(const MarkupElement& element, std::string_view name) {
  // 7.9 becomes 7. The fallback -1 equals no palette index, so it marks no colour as used.
  const std::optional<float> number = MarkupWire::Number(element, name, 0, 99);
  return number ? static_cast<std::int32_t>(*number) : -1;
}

}  // namespace

bool MarkupGuestSide::Receive(std::string_view text, std::int64_t now) {
  if (phase_ == GuestPhase::Ended) return false;
  return MarkupWire::Read(text, [&](const MarkupElement& root) { return Parse(root, now); });
}

bool MarkupGuestSide::Parse(const Message& message, std::int64_t now) {
  const std::string_view kind = *MarkupWire::String(message, "t");
  if (message.Member("from")) {
    const std::optional<std::int32_t> from = MarkupWire::Integer(message, "from", 0, INT32_MAX);
    if (!from || phase_ != GuestPhase::In) return false;
    // Of the messages carrying the guest's own id, "clear" alone has an effect; its own strokes
    // coming back are ignored.
    if (from == myId_) return kind == "clear" && RemoveMarkupOf(*from);
    // Author 0 is the host, which the roster can't hold because its ids start at 1. Any other
    // author must be in the roster, and AuthorWave relies on that when it looks the member up.
    if (*from != 0 && !members_.contains(*from)) return false;
    return FromAuthor(kind, *from, message, now);
  }
  if (kind == "you") return You(message);
  if (kind == "allow") return Allow(message);
  if (kind == "aspect") return Aspect(message);
  if (kind == "guests") return Roster(message);
  if (kind == "draw") return Draw(message);
  return false;
}

bool MarkupGuestSide::FromAuthor(std::string_view kind, std::int32_t from, const Message& message, std::int64_t now) {
  if (kind == "down") return AuthorDown(from, message);
  if (kind == "pts") return AuthorPoints(from, message);
  if (kind == "up") return AuthorUp(from, message, now);
  if (kind == "text") return AuthorText(from, message);
  if (kind == "del") return AuthorDelete(from, message);
  if (kind == "wave") return AuthorWave(from, message, now);
  if (kind == "ptr") return AuthorPointer(from, message);
  if (kind == "clear") return RemoveMarkupOf(from);
  return false;
}

bool MarkupGuestSide::You(const Message& message) {
  const std::optional<std::int32_t> id = GuestId(message);
  if (!id) return false;
  // Outside a reconnect this message only tells the id, and the result is false even though the id
  // was stored. During a reconnect it is the answer to "resume".
  if (phase_ != GuestPhase::Reconnecting) {
    // A stroke in progress belongs to the id it started under.
    if (myId_ != *id) ForgetPress();
    myId_ = *id;
    return false;
  }
  const std::optional<std::string_view> token = MarkupWire::String(message, "resume");
  // A resume counts only under the same id and with a new valid token. Otherwise nothing changes
  // and the phase stays Reconnecting.
  if (*id != myId_ || !token || !SessionToken::IsValid(*token)) return false;
  token_ = std::string(*token);
  phase_ = GuestPhase::In;
  status_ = "You're back in.";
  // The next loss must start its own 120 seconds.
  lostAt_.reset();
  // The guest keeps its own markup, while the host's and the other guests' goes. If their strokes
  // stayed, AuthorDown would refuse the same strokes sent again, because their ids would still be
  // present.
  RemoveMarkupOf(*myId_, /*others=*/true);
  pointers_.clear();
  return true;
}

bool MarkupGuestSide::Allow(const Message& message) {
  // Before the join is queued there is nothing to allow. In the later phases the message is
  // accepted, and each time it wipes all markup through ForgetAll.
  if (phase_ == GuestPhase::Connecting) return false;
  const std::optional<std::uint32_t> rgb = MarkupWire::Rgb(message, "rgb");
  if (!rgb) return false;
  phase_ = GuestPhase::In;
  status_ = "You're in: drag on the picture to draw on the Host's screen.";
  myArgb_ = *rgb;
  canDraw_ = true;
  const std::optional<std::string_view> token = MarkupWire::String(message, "resume");
  // A missing or invalid token doesn't refuse the entry, but without any token Closed ends the
  // session at the first loss instead of reconnecting.
  if (token && SessionToken::IsValid(*token)) token_ = std::string(*token);
  ForgetAll();
  return true;
}

bool MarkupGuestSide::Draw(const Message& message) {
  if (phase_ != GuestPhase::In) return false;
  const std::optional<MarkupElement> on = message.Member("on");
  const std::optional<bool> value = on ? on->Boolean() : std::nullopt;
  if (!value) return false;
  canDraw_ = *value;
  status_ = canDraw_ ? "You can draw again." : "The Host turned off your drawing. You can still watch.";
  // A stroke in progress can't go on once drawing is off, so the press is dropped with it.
  if (!canDraw_) ForgetPress();
  return true;
}

bool MarkupGuestSide::Aspect(const Message& message) {
  const std::optional<float> w = MarkupWire::Number(message, "w", 1, 100'000);
  const std::optional<float> h = MarkupWire::Number(message, "h", 1, 100'000);
  std::optional<float> scale = 1.0f;
  // An absent scale means 1, but one that is present and unusable rejects the whole message.
  if (message.Member("scale")) scale = MarkupWire::Number(message, "scale", 0.5, 5);
  if (!w || !h || !scale) return false;
  width_ = static_cast<std::int32_t>(*w);
  height_ = static_cast<std::int32_t>(*h);
  // Uses the width already cut to a whole number: w 1600.9 and scale 2 give 2 / 1600 = 0.00125.
  // The lower bound of 1 on w keeps the divisor from being zero.
  widthUnit_ = static_cast<double>(*scale) / *width_;
  return true;
}

bool MarkupGuestSide::Roster(const Message& message) {
  const std::optional<MarkupElement> list = message.Member("list");
  if (!list || !list->IsArray() || list->Size() > kMaxRoster) return false;
  // The new roster is built aside and replaces the old one whole. Entries without a usable id or
  // colour are skipped, and of two entries with the same id the later one wins.
  std::map<std::int32_t, Member> members;
  for (std::size_t index = 0; index < list->Size(); ++index) {
    const MarkupElement entry = (*list)[index];
    if (!entry.IsObject()) continue;
    const std::optional<std::int32_t> id = MarkupWire::Integer(entry, "id", 1, INT32_MAX);
    const std::optional<std::uint32_t> rgb = MarkupWire::Rgb(entry, "rgb");
    if (!id || !rgb) continue;
    members[*id] = Member{MarkupWire::Name(MarkupWire::String(entry, "name").value_or("")), *rgb,
                          GuestColourNumber(entry, "color")};
  }
  members_ = std::move(members);
  const std::optional<MarkupElement> colors = message.Member("colors");
  if (colors && colors->IsArray() && colors->Size() >= 1 && colors->Size() <= kGuestMaxPalette) {
    std::vector<std::pair<std::string, std::uint32_t>> palette;
    for (std::size_t index = 0; index < colors->Size(); ++index) {
      const MarkupElement entry = (*colors)[index];
      const std::optional<std::string_view> name = MarkupWire::String(entry, "name");
      const std::optional<std::uint32_t> rgb = MarkupWire::Rgb(entry, "rgb");
      // A colour's number is its index, so skipping a bad entry would shift the ones after it. One
      // bad entry therefore stops the loop, the sizes differ and the old palette stays.
      if (!entry.IsObject() || !name || !rgb) break;
      palette.emplace_back(MarkupWire::PaletteName(*name), *rgb);
    }
    if (palette.size() == colors->Size()) palette_ = std::move(palette);
  }
  hostColor_ = GuestColourNumber(message, "host");
  // Pointers of members who left go at once. Their strokes and texts stay stored, but Scene leaves
  // them out because ColourOf finds no colour.
  std::erase_if(pointers_, [&](const auto& pointer) { return !members_.contains(pointer.first); });
  return true;
}

bool MarkupGuestSide::AuthorDown(std::int32_t from, const Message& message) {
  const std::optional<std::int32_t> id = GuestId(message);
  const std::optional<InkPoint> at = GuestSpot(message);
  // An id already in use by the same author is refused, so a repeated "down" can't replace a
  // stroke or count it twice.
  if (!id || !at || strokes_.contains({from, *id})) return false;
  const Tally& tally = tallies_[from];
  const bool host = from == 0;
  // Both limits are tested before the first point is added, so a stroke may still start at one
  // point below the limit. The host has limits of its own.
  if (tally.Strokes >= (host ? kHostMaxStrokes : kMaxStrokes) || tally.Points >= (host ? kHostMaxPoints : kMaxPoints)) {
    return false;
  }
  Stroke stroke;
  // The host's strokes carry their colour. A guest's get theirs from the roster when the scene is
  // built, so a changed roster recolours strokes already drawn.
  if (host) {
    stroke.Argb = MarkupWire::Rgb(message, "rgb");
    if (!stroke.Argb) return false;
  }
  stroke.From = from;
  stroke.Width = MarkupWire::Number(message, "w", 1, 40).value_or(kGuestDefaultWidth);
  const std::optional<MarkupElement> fade = message.Member("fade");
  // A missing "fade" or one that isn't a boolean counts as false.
  stroke.Fade = fade && fade->Boolean() == true;
  stroke.Open.push_back(*at);
  AddStroke({from, *id}, std::move(stroke));
  return true;
}

bool MarkupGuestSide::AuthorPoints(std::int32_t from, const Message& message) {
  const std::optional<std::int32_t> id = GuestId(message);
  if (!id) return false;
  const auto found = strokes_.find({from, *id});
  if (found == strokes_.end() || found->second.Ended) return false;
  const std::optional<std::vector<InkPoint>> points = MarkupWire::Points(message);
  if (!points) return false;
  Tally& tally = tallies_[from];
  std::vector<InkPoint>& open = found->second.Open;
  // The batch is taken whole or not at all. It must fit both the stroke's own limit and the
  // author's total over all strokes.
  if (open.size() + points->size() > kMaxStrokePoints ||
      tally.Points + points->size() > (from == 0 ? kHostMaxPoints : kMaxPoints)) {
    return false;
  }
  open.insert(open.end(), points->begin(), points->end());
  // Keeps the tally equal to the points held, since removing the stroke later subtracts its point
  // count.
  tally.Points += points->size();
  return true;
}

bool MarkupGuestSide::AuthorUp(std::int32_t from, const Message& message, std::int64_t now) {
  const std::optional<std::int32_t> id = GuestId(message);
  if (!id) return false;
  const auto found = strokes_.find({from, *id});
  // Ending a stroke twice would move its emptied points over the frozen ones.
  if (found == strokes_.end() || found->second.Ended) return false;
  EndStroke(found->second, now);
  return true;
}

bool MarkupGuestSide::AuthorText(std::int32_t from, const Message& message) {
  const std::optional<std::int32_t> id = GuestId(message);
  const std::optional<InkPoint> at = GuestSpot(message);
  const std::optional<std::string_view> value = MarkupWire::String(message, "v");
  if (!id || !at || !value) return false;
  std::optional<std::uint32_t> argb;
  if (from == 0) {
    argb = MarkupWire::Rgb(message, "rgb");
    if (!argb) return false;
  }
  std::string text = MarkupWire::Text(*value);
  const Key key{from, *id};
  // An empty text, judged after MarkupWire::Text, deletes the one with that id.
  if (text.empty()) return RemoveText(key);
  Tally& tally = tallies_[from];
  const auto found = texts_.find(key);
  // The limit stops new texts only; replacing an existing one still works when the author is at
  // the limit.
  if (found == texts_.end() && tally.Texts >= kMaxTexts) return false;
  const std::optional<float> size = MarkupWire::Number(message, "s", 0, 10'000);
  Typed typed{from, argb, *at, size ? MarkupWire::TextSize(*size) : kGuestDefaultTextSize, std::move(text)};
  if (found == texts_.end()) {
    texts_.emplace(key, std::move(typed));
    ++tally.Texts;
  } else {
    found->second = std::move(typed);
  }
  return true;
}

bool MarkupGuestSide::AuthorDelete(std::int32_t from, const Message& message) {
  const std::optional<std::int32_t> id = GuestId(message);
  if (from != 0 || !id) return false;
  // Strokes and texts are stored apart, so one id may name both. Removing the stroke in its own
  // statement keeps the || below from skipping either removal.
  const bool stroke = RemoveStroke({0, *id});
  return RemoveText({0, *id}) || stroke;
}

bool MarkupGuestSide::AuthorWave(std::int32_t from, const Message& message, std::int64_t now) {
  const std::optional<InkPoint> at = GuestSpot(message);
  // The ring stores this colour, so a wave keeps it even if the roster changes while it runs.
  const std::optional<std::uint32_t> argb = from == 0 ? MarkupWire::Rgb(message, "rgb") : members_.at(from).Argb;
  if (!at || !argb) return false;
  // Beyond the 100th the wave is dropped, yet the message counts as handled.
  if (rings_.size() < kMaxWaves) rings_.push_back(Ring{*argb, *at, now});
  return true;
}

bool MarkupGuestSide::AuthorPointer(std::int32_t from, const Message& message) {
  // With neither coordinate the pointer has left the picture. With just one of them the message is
  // refused and the old position stays.
  if (!message.Member("x") && !message.Member("y")) return pointers_.erase(from) > 0;
  const std::optional<InkPoint> at = GuestSpot(message);
  if (from == 0 || !at) return false;
  pointers_[from] = *at;
  return true;
}

}  // namespace pelmorant
