/*
 * Switches the window's mode, tracks the drag selection, and derives from that state whether the
 * window takes the mouse and has anything to show. Both toggles go through Switch, which clears
 * the ink if a mode was on and then sets mode and board together. A selection needs Choosing set
 * before PressSelection, and either FinishSelection or Clear ends it.
 */
#include "model/ink/ScreenInk.h"

namespace pelmorant {

bool ScreenInk::CatchesMouse() const { return Mode != ScreenInkMode::Off || Holding || Choosing; }

bool ScreenInk::IsVisible() const {
  if (CatchesMouse() || !Strokes.empty() || !Waves.empty() || !Texts.empty() || !Notes.empty()) return true;
  return ShowsGuests &&
         (!GuestStrokes->empty() || !GuestTexts->empty() || !GuestPointers->empty() || !FadingGuestStrokes.empty());
}

std::optional<InkRect> ScreenInk::Selection() const {
  if (!SelectionActive) return std::nullopt;
  return Span(SelectionAnchor, SelectionCorner);
}

void ScreenInk::ToggleDraw() { Switch(Mode == ScreenInkMode::Draw ? ScreenInkMode::Off : ScreenInkMode::Draw); }

void ScreenInk::ToggleWhiteboard(std::int32_t width, std::int32_t height, std::int32_t percent) {
  if (Mode == ScreenInkMode::Whiteboard) {
    Switch(ScreenInkMode::Off);
  } else {
    Switch(ScreenInkMode::Whiteboard, BoardRect(width, height, percent));
  }
}

void ScreenInk::Switch(ScreenInkMode mode, std::optional<InkRect> board) {
  if (Mode != ScreenInkMode::Off) Clear();
  Mode = mode;
  Board = mode == ScreenInkMode::Whiteboard ? board : std::nullopt;
}

void ScreenInk::SetHolding(bool holding, std::int64_t now) {
  if (holding == Holding) return;
  Holding = holding;
  // With a mode on, the window still catches the mouse after the release, so the stroke may go on.
  if (!holding && Mode == ScreenInkMode::Off) EndStroke(now);
}

void ScreenInk::Clear() {
  Strokes.clear();
  Waves.clear();
  // Holds members of Waves, so it is emptied with it.
  GuestWaves.clear();
  Texts.clear();
  CurrentStroke.reset();
  CurrentText.reset();
  MovingText.reset();
  Choosing = false;
  SelectionActive = false;
}

void ScreenInk::PressSelection(InkPoint point) {
  if (!Choosing) return;
  SelectionActive = true;
  SelectionAnchor = point;
  SelectionCorner = point;
}

std::optional<InkRect> ScreenInk::FinishSelection() {
  // Read before the flags are reset, because Selection() gives nothing once SelectionActive is
  // false.
  const auto selection = Selection();
  Choosing = false;
  SelectionActive = false;
  if (selection && selection->Width >= 4 && selection->Height >= 4) return selection;
  return std::nullopt;
}

}  // namespace pelmorant
