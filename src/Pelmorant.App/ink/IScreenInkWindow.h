#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Event.h"
#include "model/ink/GuestMarks.h"
#include "model/ink/InkRect.h"
#include "model/ink/InkWheel.h"
#include "model/ink/ScreenGrab.h"
#include "model/ink/ScreenInkCommand.h"
#include "model/ink/ScreenInkMode.h"
#include "model/settings/HotkeySettings.h"
#include "model/settings/ScreenInkSettings.h"

namespace pelmorant {

// One monitor's Screen Ink window as the set of windows uses it. Every operation only hands
// work to the window's own thread and returns at once; the events are raised on that thread.
class IScreenInkWindow {
 public:
  virtual ~IScreenInkWindow() = default;

  virtual void Command(ScreenInkCommand command) = 0;
  // The fading-draw hotkey is held (true) or released.
  virtual void SetHolding(bool held) = 0;
  virtual void Apply(const ScreenInkSettings& settings) = 0;
  // The modifiers of the colour and size wheel hotkeys; taken at once, on the caller's thread.
  virtual void SetWheels(const HotkeySettings& hotkeys) = 0;
  // Writes `text` at a quarter of the monitor's width and height, logs what it drew, and ends it.
  virtual void WriteTestText(std::string text) = 0;
  // A note centred on (x, y) in virtual-screen pixels.
  virtual void ShowNote(std::int32_t x, std::int32_t y, std::string text) = 0;
  // Where the guests' marks go on this monitor (surface pixels); none hides them.
  virtual void PlaceGuestTarget(std::optional<InkRect> target) = 0;
  virtual void ShowGuestMarkup(GuestList<GuestStroke> strokes) = 0;
  virtual void ShowGuestOverlay(GuestOverlay overlay) = 0;
  virtual void AddGuestMoments(GuestMoments moments) = 0;
  // Starts (true, from a clear) or stops sending the host's own ink to the guests.
  virtual void MirrorHostInk(bool on) = 0;
  // True while this window holds the keyboard to write a text.
  virtual bool WritesText() const = 0;
  // Chooses the part of the screen of that size centred on the pointer, as if dragged, for a
  // picture of it to read text in.
  virtual void ChooseAroundPointer(std::int32_t width, std::int32_t height) = 0;

  // Asks the window to close; any thread.
  virtual void Close() = 0;
  // Waits for the window's thread until `deadline`; false when it still runs then. Either way no
  // event is raised afterwards.
  virtual bool WaitUntil(std::chrono::steady_clock::time_point deadline) = 0;

  virtual Event<ScreenInkMode>& ModeChanged() = 0;
  // The wheel, its steps, and whether a text is being written.
  virtual Event<InkWheel, std::int32_t, bool>& Wheeled() = 0;
  virtual Event<>& StoppedByDisplayChange() = 0;
  virtual Event<std::string>& Failed() = 0;
  // The markup messages that bring the guests up to date with the host's ink.
  virtual Event<std::vector<std::string>>& HostInkChanged() = 0;
  // A choice of a part of the screen ended on this window, with what it gave (none when cancelled
  // or failed); not raised when the choice was cancelled by the command CancelCapture.
  virtual Event<std::optional<ScreenGrab>>& SelectionEnded() = 0;
};

}  // namespace pelmorant
