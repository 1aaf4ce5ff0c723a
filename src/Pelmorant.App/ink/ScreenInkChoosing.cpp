// Choosing a part of the screen on a Screen Ink window: the dimmed view, the drag, Escape and
// Enter, and the picture or bare rectangle the choice gives.
#include <cmath>
#include <cstring>
#include <limits>

#include "Pelmorant.App/ink/ScreenInkWindowCore.h"
#include "Pelmorant.App/ink/ScreenPicture.h"
#include "model/core/ExceptionText.h"
#include "model/photo/RecycledBytes.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kReturnKey = 13;
// Both sides of a chosen part must reach this: 64 x 64 is taken, 200 x 63 gives nothing.
constexpr float kSmallestPart = 64;

// Toward zero; past the 32-bit range the nearest end, and NaN 0.
std::int32_t Truncate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  // One further out than the upper bound suggests: -2147483648.5 still truncates to a valid
  // minimum. Casting a value beyond the range would be undefined.
  if (value <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(value);
}

}  // namespace

// Common start of a dragged choice and ChooseAround. endReported_ starts true, so only a cancel
// with `report` false ends silently. The backdrop comes last and uses the position and size as
// they stand after MoveToMonitor.
void ScreenInkWindow::Core::BeginChoice() {
  MoveToMonitor();
  ink_.Choosing = true;
  ink_.SelectionActive = false;
  ink_.SelectionAnchor = ink_.SelectionCorner = {0, 0};
  wasChoosing_ = true;
  endReported_ = true;
  display_->WatchEscape(true);
  TakeBackdrop();
}

void ScreenInkWindow::Core::StartChoosing(ScreenInkCommand command) {
  BeginChoice();
  if (command == ScreenInkCommand::Snapshot) {
    snapshotMode_ = true;
    const LayeredPointer pointer = display_->Pointer();
    // The right and bottom edges are outside: with left_ 1920 and width_ 1920, x 3839 is here and
    // 3840 is not. Enter is a global key, so it is registered only on the monitor with the
    // pointer.
    const bool here = pointer.ScreenX >= left_ && pointer.ScreenX - left_ < width_ && pointer.ScreenY >= top_ &&
                      pointer.ScreenY - top_ < height_;
    if (here) RegisterEnter();
  }
  if (command == ScreenInkCommand::ChoosePart) partMode_ = true;
}

void ScreenInkWindow::Core::RegisterEnter() {
  if (enter_) return;
  // Presses come back to this thread; none once the window closed.
  GlobalHotkey::Registration registration = GlobalHotkey::Register(
      0, kReturnKey, "Enter",
      [this] {
        // A press may arrive through post_ after the choice has ended, so the state is checked
        // again. During a drag Enter does nothing.
        if (ink_.Choosing && snapshotMode_ && !draggingSelection_) FinishChoosing();
      },
      post_);
  if (registration.Hotkey) {
    enter_ = std::move(registration.Hotkey);
  } else {
    // Not fatal: the choice goes on and can still be dragged.
    Log("Screen Ink: Enter for a whole-display Snapshot is unavailable: " + registration.Error.value_or("refused"));
  }
}

void ScreenInkWindow::Core::TakeBackdrop() {
  // The canvas goes first because it views the pixels through a span.
  backdrop_.reset();
  backdropPixels_.reset();
  // With a compositor the dim is blended over the live screen.
  if (display_->Composited() || width_ <= 0 || height_ <= 0) return;
  std::string refusal;
  try {
    backdropPixels_ = GrabScreenPicture(*display_, {left_, top_, width_, height_}, refusal);
  } catch (...) {
    Log("Screen Ink could not take a picture of the monitor to dim: " + DescribeException(std::current_exception()));
    // With no backdrop_, Grab falls back to reading the screen when the choice ends.
    return;
  }
  if (!backdropPixels_) {
    Log("Screen Ink could not take a picture of the monitor to dim: " + refusal);
    return;
  }
  // Only read: a picture cut from it may share it.
  backdrop_ = std::make_unique<Canvas2D>(std::span<std::uint8_t>(*backdropPixels_), width_, height_, width_ * 4,
                                         std::make_shared<CanvasFonts>());
}

// Returns true when the press was used up by the choice. Right cancels with a report; another
// button starts the drag.
bool ScreenInkWindow::Core::ChoosingButtonDown(LayeredButton button, InkPoint point) {
  if (!ink_.Choosing) return false;
  if (button == LayeredButton::Right) {
    CancelChoosing(true);
    Update();
    return true;
  }
  draggingSelection_ = true;
  ink_.PressSelection(point);
  Render();
  return true;
}

// Only marks the choice as over; the Enter key, the backdrop and the modes are let go in
// EndChoice, which raises SelectionEnded only if `report` was true.
void ScreenInkWindow::Core::CancelChoosing(bool report) {
  endReported_ = report;
  draggingSelection_ = false;
  ink_.Choosing = false;
  ink_.SelectionActive = false;
}

// Leaves its result in pendingGrab_ for EndChoice to raise. Without a rectangle a snapshot takes
// the whole monitor, while the other modes leave it empty and the end is reported with none.
void ScreenInkWindow::Core::FinishChoosing() {
  std::optional<InkRect> rect = ink_.FinishSelection();
  if (snapshotMode_ && !rect) rect = InkRect{0, 0, float(width_), float(height_)};
  if (partMode_) {
    if (rect && rect->Width >= kSmallestPart && rect->Height >= kSmallestPart) {
      ClearForCapture();
      // A part carries a rectangle but no pixels. With left_ 1920, X 100.6 and Width 200.5, Left
      // is 2020, Width 200 and CenterX 1920 + Truncate(200.85) = 2120.
      ScreenGrab part;
      part.Width = Truncate(rect->Width);
      part.Height = Truncate(rect->Height);
      part.CenterX = left_ + Truncate(rect->X + rect->Width * 0.5);
      part.CenterY = top_ + Truncate(rect->Y + rect->Height * 0.5);
      part.Part = true;
      part.Left = left_ + Truncate(rect->X);
      part.Top = top_ + Truncate(rect->Y);
      pendingGrab_ = part;
    }
  } else if (rect) {
    pendingGrab_ = Grab(*rect, snapshotMode_);
  }
  Update();
}

void ScreenInkWindow::Core::EndChoice() {
  wasChoosing_ = false;
  draggingSelection_ = false;
  snapshotMode_ = false;
  partMode_ = false;
  if (enter_) {
    enter_->Dispose();
    enter_.reset();
  }
  display_->WatchEscape(false);
  backdrop_.reset();
  // A grab of the whole monitor shares these pixels and keeps them alive through its own pointer.
  backdropPixels_.reset();
  // Emptied here so that the next choice cannot report an old picture. The event is raised last,
  // after the modes, key and backdrop are cleared.
  std::optional<ScreenGrab> grab = std::exchange(pendingGrab_, std::nullopt);
  if (endReported_) Raise(SelectionEndedEvent, grab);
}

// Visible ink is drawn again so that it stays in the picture; with none, the window is hidden. The
// wait must follow either one, before the screen is read.
void ScreenInkWindow::Core::ClearForCapture() {
  if (ink_.IsVisible()) {
    Render();
  } else if (shown_) {
    display_->Hide(LayeredDisplay::kMain);
    shown_ = false;
  }
  display_->WaitForScreen();
}

std::optional<ScreenGrab> ScreenInkWindow::Core::Grab(const InkRect& rect, bool snapshot) {
  const std::int32_t w = Truncate(rect.Width), h = Truncate(rect.Height);
  const std::int32_t x = Truncate(rect.X), y = Truncate(rect.Y);
  // The bounds also keep the row copies below inside the backdrop: with width_ 1920, x 1900 and w
  // 20 fit, w 21 does not.
  const bool onBackdrop = backdrop_ && x >= 0 && y >= 0 && x + w <= width_ && y + h <= height_;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  if (onBackdrop && w == width_ && h == height_) {
    // The whole monitor needs no copy, so the grab shares the backdrop's pixels.
    pixels = backdropPixels_;
  } else if (onBackdrop) {
    // Without a compositor the picture is cut from the monitor as it showed before the dim.
    const std::shared_ptr<std::vector<std::uint8_t>> part = RecycledBytes::Take(std::size_t(w) * std::size_t(h) * 4);
    // Both pictures have 4 bytes a pixel and no row padding. With width_ 1920, x 10 and y 2, the
    // first row starts at pixel 3850, byte 15400.
    for (std::int32_t row = 0; row < h; ++row)
      std::memcpy(part->data() + std::size_t(row) * w * 4,
                  backdropPixels_->data() + (std::size_t(y + row) * width_ + x) * 4, std::size_t(w) * 4);
    pixels = part;
  } else {
    if (snapshot) {
      // The picture holds Screen Ink's drawings, not the dim.
      ClearForCapture();
    } else {
      // Only what lies beneath Screen Ink.
      if (shown_) display_->Hide(LayeredDisplay::kMain);
      shown_ = false;
      display_->WaitForScreen();
    }
    std::string refusal;
    try {
      pixels = GrabScreenPicture(*display_, {left_ + x, top_ + y, w, h}, refusal);
    } catch (...) {
      Log("Screen Ink could not take a picture of the chosen part of the screen.");
      return std::nullopt;
    }
    if (!pixels) {
      Log("Screen Ink's grab of the chosen part failed: " + refusal);
      return std::nullopt;
    }
  }
  // Both sources give every alpha byte 255 already.
  ScreenGrab grab;
  grab.Pixels = std::move(pixels);
  grab.Width = w;
  grab.Height = h;
  // Whole-number halves: left_ 1920, x 10 and w 5 give 1932.
  grab.CenterX = left_ + x + w / 2;
  grab.CenterY = top_ + y + h / 2;
  grab.Snapshot = snapshot;
  return grab;
}

// Runs a whole choice without a drag. Halves are whole numbers, so an odd size loses a pixel: 300
// x 101 around (1000, 500) on a monitor at 0, 0 goes from (850, 450) to (1150, 550), 300 x 100.
// Neither mode is set here, so FinishChoosing takes the picture through Grab.
void ScreenInkWindow::Core::ChooseAround(std::int32_t width, std::int32_t height) {
  BeginChoice();
  const LayeredPointer pointer = display_->Pointer();
  const std::int32_t hw = width / 2, hh = height / 2;
  ink_.PressSelection({float(pointer.ScreenX - left_ - hw), float(pointer.ScreenY - top_ - hh)});
  // The far corner is set only if the press did start a selection.
  if (ink_.SelectionActive)
    ink_.SelectionCorner = {float(pointer.ScreenX - left_ + hw), float(pointer.ScreenY - top_ + hh)};
  Update();
  FinishChoosing();
}

}  // namespace pelmorant
