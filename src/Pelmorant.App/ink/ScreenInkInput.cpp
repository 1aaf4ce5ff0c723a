// A Screen Ink window's mouse, wheel, keyboard and pointer shapes.
#include <algorithm>

#include "Pelmorant.App/ink/ScreenInkWindowCore.h"

namespace pelmorant {
namespace {

constexpr char32_t kEscape = 27;
constexpr std::int32_t kCursorSize = 32;
constexpr float kEraserRadius = 10;

// Gives window coordinates, the space the model keeps its points in. A screen position must first
// lose left_ and top_, as ShowCursor does.
InkPoint PointOf(const LayeredPointer& pointer) { return {float(pointer.WindowX), float(pointer.WindowY)}; }

// Packs the held keys into bits, so Alt with Shift gives 1 + 4 = 5.
std::int32_t ModifiersOf(const LayeredPointer& pointer) {
  return (pointer.Alt ? 1 : 0) | (pointer.Control ? 2 : 0) | (pointer.Shift ? 4 : 0);
}

}  // namespace

// The order of the tests decides the gesture: choosing a part of the screen comes first, then
// right-button erasing, moving a text under the pointer, placing a new text while the keyboard is
// held, and last a stroke.
void ScreenInkWindow::Core::ButtonDown(LayeredButton button, const LayeredPointer& pointer) {
  const InkPoint point = PointOf(pointer);
  if (ChoosingButtonDown(button, point)) return;
  if (button == LayeredButton::Right) {
    // A right press during a left-button gesture is ignored, so erasing never starts on top of
    // drawing or moving.
    if (drawing_ || movingText_) return;
    erasing_ = true;
    Erase(point);
    return;
  }
  if (!erasing_ && ink_.BeginMove(point)) {
    movingText_ = true;
    ShowCursor(point);
    return;
  }
  if (keyboardTaken_) {
    ink_.BeginText(point, settings_.PenColor, TextPixels());
    Update();
    return;
  }
  if (erasing_) return;
  drawing_ = ink_.BeginStroke(point, settings_.PenColor, float(settings_.PenWidth * scale_));
  if (drawing_) Render(ScreenInkRenderer::LastSegmentArea(*ink_.CurrentStroke, width_, height_));
}

void ScreenInkWindow::Core::PointerMoved(const LayeredPointer& pointer) {
  const InkPoint point = PointOf(pointer);
  if (draggingSelection_) {
    // The corner is held to the window: on a 1920 wide one, a drag to X 2000 gives 1920.
    if (ink_.SelectionActive)
      ink_.SelectionCorner = {std::clamp(point.X, 0.0f, float(width_)), std::clamp(point.Y, 0.0f, float(height_))};
    Render();
    return;
  }
  if (movingText_) {
    ink_.MoveTo(point, {0, 0, float(width_), float(height_)});
    Render();
  } else if (drawing_ && ink_.CurrentStroke) {
    // ExtendStroke may add no point. Comparing the count avoids a redraw for a move that changed
    // nothing.
    const std::size_t before = ink_.CurrentStroke->Points().size();
    ink_.ExtendStroke(point);
    if (ink_.CurrentStroke->Points().size() != before)
      Render(ScreenInkRenderer::LastSegmentArea(*ink_.CurrentStroke, width_, height_));
  } else if (erasing_) {
    Erase(point);
  } else if (catching_) {
    ShowCursor(point);
  }
}

void ScreenInkWindow::Core::ButtonUp(LayeredButton button, const LayeredPointer&) {
  // The left button's release ends its grab (CaptureLost); the right one ends erasing here.
  if (button == LayeredButton::Right && erasing_) EndGesture();
}

void ScreenInkWindow::Core::CaptureLost() {
  if (draggingSelection_) {
    draggingSelection_ = false;
    FinishChoosing();
    return;
  }
  if (drawing_ || erasing_ || movingText_) EndGesture();
}

// Ends whichever gesture is under way. The end time given to a stroke also matters to the
// renderer, which moves a stroke into its kept layer only once it has ended.
void ScreenInkWindow::Core::EndGesture() {
  if (movingText_) {
    movingText_ = false;
    ink_.MovingText.reset();
  }
  if (drawing_) ink_.EndStroke(Now());
  drawing_ = false;
  erasing_ = false;
  Update();
}

// The radius grows with the monitor's scale: 10 becomes 15 at 1.5. A miss costs no redraw.
void ScreenInkWindow::Core::Erase(InkPoint point) {
  if (ink_.Erase(point, float(kEraserRadius * scale_))) Update();
}

void ScreenInkWindow::Core::Wheel(std::int32_t delta, const LayeredPointer& pointer) {
  const std::int32_t modifiers = ModifiersOf(pointer);
  const std::optional<InkWheelTurn> turn = wheel_.Turn(modifiers, ColourWheelModifiers, SizeWheelModifiers, delta);
  if (!turn) return;
  // Comes before the test for steps, so Alt is masked even when a turn was taken but adds up to no
  // whole step yet.
  if (pointer.Alt) display_->MaskAlt();
  if (turn->Steps != 0) Raise(WheeledEvent, turn->Wheel, turn->Steps, ink_.CurrentText != nullptr);
}

void ScreenInkWindow::Core::BeginText(InkPoint point) {
  if (ink_.BeginText(point, settings_.PenColor, TextPixels())) TakeKeyboard();
}

// The flag is set before asking, because ReleaseKeyboard does nothing without it and the failing
// path below relies on it to hand the keyboard back.
void ScreenInkWindow::Core::TakeKeyboard() {
  keyboardTaken_ = true;
  if (display_->TakeKeyboard()) {
    WritesText = true;
    return;
  }
  Log("Screen Ink could not take the keyboard to write text (the desktop kept another window in front); typing "
      "stopped.");
  ink_.EndText();
  ReleaseKeyboard();
}

void ScreenInkWindow::Core::ReleaseKeyboard() {
  if (!keyboardTaken_) return;
  keyboardTaken_ = false;
  display_->ReturnKeyboard();
  WritesText = false;
}

void ScreenInkWindow::Core::KeyTyped(char32_t character) {
  if (!keyboardTaken_) return;
  if (character == kEscape) {
    ink_.EndText();
  } else {
    ink_.Type(character);
  }
  Update();
}

void ScreenInkWindow::Core::FocusLost() {
  if (!keyboardTaken_) return;
  ink_.EndText();
  Update();
}

// Keeps one pointer for each pen colour. A failed one is stored too, as the cross, so the failure
// is logged once for a colour and not at each move. The hot spot is the middle, (16, 16) of 32
// pixels.
LayeredCursor ScreenInkWindow::Core::PenCursor() {
  if (crossCursor_ == 0) crossCursor_ = display_->ThemeCursor(LayeredThemeCursor::Cross);
  const auto found = penCursors_.find(settings_.PenColor);
  if (found != penCursors_.end()) return found->second;
  const std::vector<std::uint32_t> pixels = ScreenInk::CursorPixels(ScreenInk::Argb(settings_.PenColor), kCursorSize);
  LayeredCursor cursor = display_->PixelCursor(pixels, kCursorSize, kCursorSize / 2, kCursorSize / 2);
  if (cursor == 0) {
    Log("Could not make Screen Ink's pointer.");
    cursor = crossCursor_;
  }
  penCursors_[settings_.PenColor] = cursor;
  return cursor;
}

void ScreenInkWindow::Core::ShowCursor(std::optional<InkPoint> pointer) {
  if (sizeAllCursor_ == 0) sizeAllCursor_ = display_->ThemeCursor(LayeredThemeCursor::SizeAll);
  // Without a given point the screen position is used: a pointer at X 2000 over a window whose
  // left_ is 1920 is at 80.
  if (!pointer) {
    const LayeredPointer at = display_->Pointer();
    pointer = InkPoint{float(at.ScreenX - left_), float(at.ScreenY - top_)};
  }
  LayeredCursor cursor;
  if (ink_.Choosing) {
    cursor = crossCursor_ != 0 ? crossCursor_ : (crossCursor_ = display_->ThemeCursor(LayeredThemeCursor::Cross));
  } else if (movingText_ || (ink_.Mode != ScreenInkMode::Off && ink_.TextAt(*pointer))) {
    cursor = sizeAllCursor_;
  } else {
    cursor = PenCursor();
  }
  // Moves call this often, so the display is asked only when the shape really changes.
  if (cursor == shownCursor_) return;
  display_->UseCursor(cursor);
  shownCursor_ = cursor;
}

}  // namespace pelmorant
