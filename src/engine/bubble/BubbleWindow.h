#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/bubble/BubbleMenu.h"
#include "model/core/Event.h"
#include "model/faces/FaceBox.h"
#include "model/feed/FrameReadStatus.h"
#include "model/settings/BubbleSettings.h"
#include "platform/desktop/CaptureExclusion.h"
#include "platform/layered/LayeredWindow.h"

namespace pelmorant {

// The Bubble: the camera picture floating above every window on the desktop, cut to a circle
// or a rounded square, about 30 times a second, on a thread "Pelmorant Bubble" of its own. The
// user drags it (it snaps to a corner or stays inside the work area), resizes it with the wheel,
// zooms (Ctrl-wheel) and pans (Ctrl-drag) the crop, and opens its menu with the right button.
// Two companions hang off it, each shown only when it can be kept out of screen captures: the
// sound wave below (or above) it while AudioLevel is not negative, and the sharing badge on the
// opposite edge while Badge has text. The window knows nothing of the view model: the shell
// applies settings and the three inputs, and hears the events, which are raised on the
// Bubble's thread.
class BubbleWindow {
 public:
  // Fills the 3,110,400-byte NV12 buffer with the newest camera frame.
  using FrameSource = std::function<FrameReadStatus(std::span<std::uint8_t>)>;
  // The newest face, or none.
  using FaceSource = std::function<std::optional<FaceBox>()>;
  // Shows the menu at the screen point and later calls `chosen` (any thread) with the chosen
  // id, or 0 when the menu closed without a choice. Called on the Bubble's thread.
  using MenuPresenter = std::function<void(std::vector<BubbleMenuItem> items, std::int32_t x, std::int32_t y,
                                           std::function<void(std::int32_t)> chosen)>;

  struct Services {
    std::function<void(const std::string&)> Log;
    std::shared_ptr<CaptureExclusion> Exclusion;
    MenuPresenter Menu;
    // The monitors' areas instead of the desktop's (tests).
    std::function<std::vector<ScreenArea>()> MonitorLayout;
  };

  static constexpr const char* kTitle = "Pelmorant Bubble";

  // Opens the window and blocks until it shows. Throws what stopped the start (PlatformError
  // "Connecting to the display for the Bubble failed: ..." or "Creating the Bubble's window
  // failed: ...", or a failed first render) after its thread ended.
  static std::unique_ptr<BubbleWindow> Open(FrameSource frames, FaceSource faces, const BubbleSettings& settings,
                                            Services services);

  // Disposes (see Dispose).
  ~BubbleWindow();
  BubbleWindow(const BubbleWindow&) = delete;
  BubbleWindow& operator=(const BubbleWindow&) = delete;

  // Takes Shape, Mirror, Crop and SnapToCorner from `settings`; the window keeps its own size,
  // place, zoom and pans. Turning snapping on moves it to the nearest corner at once.
  void Apply(const BubbleSettings& settings);
  // Closes the window and waits for its thread at most 2 s; a thread that does not end by then
  // is logged and left to end on its own (it keeps what it uses). A second call does nothing.
  void Dispose();

  // The inputs the shell sets from the UI thread; the Bubble reads them at its next frame or menu.
  void SetBadge(std::string text);
  void SetAudioLevel(float level);
  void SetRecording(bool recording);

  // Raised on the Bubble's thread: the window settled at a new position; the wheel changed its
  // logical size; a zoom step or a pan ended; a menu command; the window failed and closed (once).
  Event<std::int32_t, std::int32_t>& Moved();
  Event<std::int32_t>& Resized();
  Event<double, double, double>& ViewChanged();
  Event<std::int32_t>& MenuChosen();
  Event<std::exception_ptr>& Failed();

  class Core;  // the window's state, shared with its thread

 private:
  BubbleWindow(std::shared_ptr<Core> core, std::unique_ptr<LayeredWindow> window);

  std::shared_ptr<Core> core_;
  std::unique_ptr<LayeredWindow> window_;
};

}  // namespace pelmorant
