#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/ink/IScreenInkWindow.h"
#include "model/core/Event.h"
#include "model/ink/GuestMarks.h"
#include "model/ink/InkRect.h"
#include "model/ink/InkWheel.h"
#include "model/ink/ScreenInkCommand.h"
#include "model/ink/ScreenInkMode.h"
#include "model/settings/HotkeySettings.h"
#include "model/settings/ScreenInkSettings.h"
#include "platform/layered/LayeredWindow.h"

namespace pelmorant {

// The main window as the UI thread last published it, for the click-through hole over its
// present panel: its frame in virtual-screen pixels, its client area's origin on the screen,
// its device pixels per unit, and whether it is shown, minimised and the active window.
struct ScreenInkMainWindow {
  InkRect Frame;
  std::int32_t ClientLeft = 0;
  std::int32_t ClientTop = 0;
  double PixelRatio = 1;
  bool Visible = false;
  bool Minimised = false;
  bool Active = false;
};

// Screen Ink on one monitor: a see-through window covering the monitor above all others, on a
// thread "Pelmorant Screen Ink" of its own, that draws its ScreenInk model (the user's ink, the
// whiteboard, notes and the guests' marks). It takes the mouse only while a tool is on, and
// then not over the panels outside the work area nor over the main window's present panel.
// Every operation only hands work to the window's thread; events are raised there.
class ScreenInkWindow final : public IScreenInkWindow {
 public:
  struct Services {
    std::function<void(const std::string&)> Log;
    // The monitors' areas instead of the desktop's (tests).
    std::function<std::vector<ScreenArea>()> MonitorLayout;
    // Called on the window's thread with the count of frames drawn so far, each time a frame is
    // on the screen (tests wait on it, and fail a frame by throwing).
    std::function<void(std::int64_t)> Drawn;
  };

  static constexpr const char* kTitle = "Pelmorant Screen Ink";

  // Makes the window (unmapped) for the monitor nearest (centreX, centreY) and blocks until it
  // exists. Throws PlatformError "Connecting to the display for Screen Ink failed: ..." or
  // "Creating the Screen Ink window failed: ..." after its thread ended.
  static std::unique_ptr<ScreenInkWindow> Open(const ScreenInkSettings& settings, std::int32_t centreX,
                                               std::int32_t centreY, Services services);

  // Closes and waits for the thread at most 2 s.
  ~ScreenInkWindow() override;
  ScreenInkWindow(const ScreenInkWindow&) = delete;
  ScreenInkWindow& operator=(const ScreenInkWindow&) = delete;

  void Command(ScreenInkCommand command) override;
  void SetHolding(bool held) override;
  void Apply(const ScreenInkSettings& settings) override;
  void SetWheels(const HotkeySettings& hotkeys) override;
  void WriteTestText(std::string text) override;
  void ShowNote(std::int32_t x, std::int32_t y, std::string text) override;
  void PlaceGuestTarget(std::optional<InkRect> target) override;
  void ShowGuestMarkup(GuestList<GuestStroke> strokes) override;
  void ShowGuestOverlay(GuestOverlay overlay) override;
  void AddGuestMoments(GuestMoments moments) override;
  void MirrorHostInk(bool on) override;
  bool WritesText() const override;
  void ChooseAroundPointer(std::int32_t width, std::int32_t height) override;

  // The main window's present panel in device-independent units of its client area, and the
  // main window itself, for every window; any thread.
  static void SetPresentPanel(std::optional<InkRect> panel);
  static void SetMainWindow(std::optional<ScreenInkMainWindow> window);

  void Close() override;
  // On time-out logs "Screen Ink's thread did not stop within 2 s of closing it." (the thread
  // keeps what it uses and ends on its own).
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) override;

  Event<ScreenInkMode>& ModeChanged() override;
  Event<InkWheel, std::int32_t, bool>& Wheeled() override;
  Event<>& StoppedByDisplayChange() override;
  Event<std::string>& Failed() override;
  Event<std::vector<std::string>>& HostInkChanged() override;
  Event<std::optional<ScreenGrab>>& SelectionEnded() override;

  // Frames drawn so far (for tests).
  std::int64_t Frames() const;

  class Core;  // the window's state, shared with its thread

 private:
  ScreenInkWindow(std::shared_ptr<Core> core, std::unique_ptr<LayeredWindow> window);

  std::shared_ptr<Core> core_;
  std::unique_ptr<LayeredWindow> window_;
};

}  // namespace pelmorant
