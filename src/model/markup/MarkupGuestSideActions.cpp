/*
 * Applies the guest's own strokes, texts and waves to its local state at once and queues the
 * matching messages in the outbox. Down starts a stroke, Move gathers points, Flush or a full
 * piece sends them, and Up sends the rest and ends it. ownStroke_ names the stroke in progress,
 * and ownSent_ counts its points already queued. Strokes and texts draw their ids from the same
 * counter. ChooseColour only queues a request and changes nothing locally.
 */
#include <span>

#include "model/markup/MarkupGuestSide.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

constexpr float kGuestOwnTextSize = 32;

// A point of the guest's own, as stored and as sent: clamped to 0..1 and rounded to 4 decimals.
InkPoint GuestOwnPoint(double x, double y) {
  return {static_cast<float>(MarkupWire::Coordinate(x)), static_cast<float>(MarkupWire::Coordinate(y))};
}

// The trimmed text; MarkupWire::Text does not trim.
std::string GuestTrimmed(std::string text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

void MarkupGuestSide::Down(double x, double y, double width, bool fade, std::int64_t now) {
  if (!MayDraw() || !myId_) return;
  Up(now);
  const std::int32_t id = nextId_++;
  const InkPoint at = GuestOwnPoint(x, y);
  Stroke stroke;
  stroke.From = *myId_;
  stroke.Width = static_cast<float>(width);
  stroke.Fade = fade;
  stroke.Open.push_back(at);
  AddStroke({*myId_, id}, std::move(stroke));
  ownStroke_ = id;
  // The down message carries the first point, so the next piece starts at index 1.
  ownSent_ = 1;
  outbox_.push_back(MarkupWire::Guest::Down(id, at.X, at.Y, width, fade));
}

void MarkupGuestSide::Move(double x, double y) {
  if (!MayDraw()) return;
  const InkPoint at = GuestOwnPoint(x, y);
  pendingPointer_ = at;
  if (!ownStroke_) return;
  Stroke& stroke = strokes_.at({*myId_, *ownStroke_});
  // A stroke with 10,000 points stops growing but stays in progress until Up; the pointer position
  // above is still updated.
  if (stroke.Open.size() >= kMaxStrokePoints) return;
  stroke.Open.push_back(at);
  ++tallies_[*myId_].Points;
  // With ownSent_ at 1, the 1,001st point makes 1,000 unsent ones and queues them without waiting
  // for Flush.
  if (stroke.Open.size() - ownSent_ >= kPiece) SendPoints();
}

void MarkupGuestSide::Up(std::int64_t now) {
  if (!ownStroke_) return;
  // Must come before EndStroke, because it reads the open points, which are frozen there, and
  // before the up message, so that no points follow it.
  SendPoints();
  EndStroke(strokes_.at({*myId_, *ownStroke_}), now);
  outbox_.push_back(MarkupWire::Guest::Up(*ownStroke_));
  ownStroke_.reset();
  ownSent_ = 0;
}

void MarkupGuestSide::SendPoints() {
  if (!ownStroke_) return;
  const std::vector<InkPoint>& points = strokes_.at({*myId_, *ownStroke_}).Open;
  if (points.size() <= ownSent_) return;
  outbox_.push_back(MarkupWire::Guest::Pts(*ownStroke_, std::span(points).subspan(ownSent_)));
  ownSent_ = points.size();
}

void MarkupGuestSide::Flush() {
  if (phase_ != GuestPhase::In) return;
  SendPoints();
  if (pendingPointer_) {
    outbox_.push_back(MarkupWire::Guest::Pointer(pendingPointer_->X, pendingPointer_->Y));
    pendingPointer_.reset();
  }
}

void MarkupGuestSide::PointerLeft() {
  if (!MayDraw() || ownStroke_) return;
  pendingPointer_.reset();
  outbox_.push_back(MarkupWire::Guest::PointerLeft());
}

void MarkupGuestSide::Wave(double x, double y, std::int64_t now) {
  if (!MayDraw()) return;
  const InkPoint at = GuestOwnPoint(x, y);
  // With 100 rings already held the wave is not shown here, but its message is still queued.
  if (rings_.size() < kMaxWaves) rings_.push_back(Ring{Mine(), at, now});
  outbox_.push_back(MarkupWire::Guest::Wave(at.X, at.Y));
}

void MarkupGuestSide::Text(double x, double y, std::string_view text) {
  if (!MayDraw() || !myId_) return;
  std::string value = GuestTrimmed(MarkupWire::Text(text));
  // Text that is blank after trimming sends nothing and uses up no id.
  if (value.empty()) return;
  const std::int32_t id = nextId_++;
  const InkPoint at = GuestOwnPoint(x, y);
  // Queued first, because the text is moved into texts_ just below.
  outbox_.push_back(MarkupWire::Guest::Text(id, at.X, at.Y, value));
  texts_.emplace(Key{*myId_, id}, Typed{*myId_, std::nullopt, at, kGuestOwnTextSize, std::move(value)});
  ++tallies_[*myId_].Texts;
}

void MarkupGuestSide::ClearMine() {
  if (phase_ != GuestPhase::In || !myId_) return;
  // The stroke in progress is forgotten along with the markup: Move and Up would otherwise look up
  // an erased key with at(), which throws.
  ownStroke_.reset();
  ownSent_ = 0;
  RemoveMarkupOf(*myId_);
  outbox_.push_back(MarkupWire::Guest::Clear());
}

bool MarkupGuestSide::ChooseColour(std::int32_t index) {
  if (phase_ != GuestPhase::In || index < 0 || static_cast<std::size_t>(index) >= palette_.size()) return false;
  const std::vector<PaletteColour> colours = Colours();
  if (colours[static_cast<std::size_t>(index)].Taken || colours[static_cast<std::size_t>(index)].Mine) return false;
  outbox_.push_back(MarkupWire::Guest::Color(index));
  return true;
}

}  // namespace pelmorant
