#pragma once

#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop/CaptureExclusion.h"

class QWindow;

namespace pelmorant {

// The thin red frame along the edges of every display while a Stand-In clip is on air: one
// frameless window per display, on top, taking no clicks, no focus and no taskbar entry, and
// kept out of screen shares. A display whose frame cannot be kept out of shares gets none:
// Show then fails and nothing is shown. On the UI thread.
class StandInBorderWindow {
 public:
  // One display: its whole area (logical pixels) and its logical DPI.
  struct Display {
    QRect Area;
    double Dpi = 96;
  };
  using DisplayList = std::function<std::vector<Display>()>;

  static constexpr const char* kTitle = "Pelmorant Stand-In border";
  // RGB(232, 17, 35).
  static constexpr unsigned kColour = 0xE81123;

  // `displays` lists the displays (every QScreen when none is given).
  explicit StandInBorderWindow(std::shared_ptr<CaptureExclusion> exclusion, DisplayList displays = {});
  ~StandInBorderWindow();
  StandInBorderWindow(const StandInBorderWindow&) = delete;
  StandInBorderWindow& operator=(const StandInBorderWindow&) = delete;

  // The frame's thickness in pixels at `dpi`: 5 at 96, scaled and rounded (halves to even),
  // at least 1.
  static int Thickness(double dpi);

  // Shows a frame on every display; nothing while shown. Throws std::runtime_error, with
  // nothing shown, when a frame cannot be kept out of screen shares.
  void Show();
  // Removes the frames.
  void Hide();
  bool Shown() const { return !frames_.empty(); }

  // The frame windows, one per display, while shown.
  std::vector<QWindow*> Frames() const;

 private:
  class Frame;
  std::unique_ptr<Frame> MakeFrame(const Display& display);

  const std::shared_ptr<CaptureExclusion> exclusion_;
  const DisplayList displays_;
  std::vector<std::unique_ptr<Frame>> frames_;
};

}  // namespace pelmorant
