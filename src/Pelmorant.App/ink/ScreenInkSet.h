#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Pelmorant.App/ink/IScreenInkWindow.h"
#include "model/core/Event.h"
#include "model/core/ValueRecord.h"
#include "model/ink/GuestMarks.h"
#include "model/ink/InkRect.h"
#include "model/ink/InkWheel.h"
#include "model/ink/ScreenGrab.h"
#include "model/ink/ScreenInkCommand.h"
#include "model/ink/ScreenInkMode.h"
#include "model/ink/ScreenInkState.h"
#include "model/settings/HotkeySettings.h"
#include "model/settings/ScreenInkSettings.h"

namespace pelmorant {

// Screen Ink on every monitor: one window per monitor, kept in step with the monitors at each
// operation that acts on them, Screen Ink's commands turned into work for the right windows,
// the combined state of all of them, and the windows that show a hosted session's guests: the
// home window (the monitor of the shared target's centre, else the one holding the screen's
// origin), which also mirrors the host's ink, and every other window the target reaches into,
// each drawing its own part of the target. The windows' events arrive on their threads; the set
// raises its own there too, never under its lock.
class ScreenInkSet : public std::enable_shared_from_this<ScreenInkSet> {
 public:
  // A monitor in virtual-screen pixels.
  struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    bool Contains(std::int32_t x, std::int32_t y) const {
      return Left <= x && x - Left < Width && Top <= y && y - Top < Height;
    }

    static constexpr std::string_view kRecordName = "Rect";
    static constexpr std::string_view kMemberNames[] = {"Left", "Top", "Width", "Height"};
    auto Members() const { return std::tie(Left, Top, Width, Height); }
    std::string ToString() const { return RecordText(*this); }
    friend bool operator==(const Rect& a, const Rect& b) { return RecordEquals(a, b); }
  };

  struct Point {
    std::int32_t X = 0;
    std::int32_t Y = 0;
  };

  struct Services {
    std::function<void(const std::string&)> Log;
    // The monitors in the desktop's order.
    std::function<std::vector<Rect>()> Monitors;
    // The pointer on the screen; none when it cannot be read.
    std::function<std::optional<Point>()> Pointer;
    // Opens a window for the monitor nearest the point; throws when it cannot.
    std::function<std::unique_ptr<IScreenInkWindow>(const ScreenInkSettings&, std::int32_t centreX,
                                                    std::int32_t centreY)>
        OpenWindow;
  };

  // Real windows on the desktop named by DISPLAY; `monitors` replaces the desktop's monitors for
  // the set and the windows (tests). Throws PlatformError when the display cannot be reached.
  static Services OnDesktop(std::function<void(const std::string&)> log,
                            std::function<std::vector<Rect>()> monitors = {},
                            std::function<void(std::int64_t)> drawn = {});

  // Opens one window per monitor at once. Throws std::logic_error "No monitor could be found to
  // draw on." without monitors, or what the first reconciling threw, after disposing the set.
  static std::shared_ptr<ScreenInkSet> Open(const ScreenInkSettings& settings, Services services);

  // Disposes.
  ~ScreenInkSet();
  ScreenInkSet(const ScreenInkSet&) = delete;
  ScreenInkSet& operator=(const ScreenInkSet&) = delete;

  // Whiteboard when any window reports it, else Draw when any does, else Off.
  ScreenInkMode Mode();
  // A part of the screen is being chosen (never once closed).
  bool Choosing();

  void Command(ScreenInkCommand command);
  void SetHolding(bool on);
  void Apply(const ScreenInkSettings& settings);
  void SetWheels(const HotkeySettings& wheels);
  void ShowNote(std::int32_t x, std::int32_t y, std::string text);
  void ShowGuestMarkup(GuestList<GuestStroke> strokes);
  void ShowGuestOverlay(GuestOverlay overlay);
  void AddGuestMoments(GuestMoments moments);
  void MirrorHostInk(bool on);
  // The shared target of a hosted session in virtual-screen pixels, and whether it is covered.
  void FollowTarget(std::optional<InkRect> target, bool hidden);
  // Starts drawing when needed and writes the text on the first window.
  void WriteTextForTest(std::string text);
  // Chooses the part of the screen of that size centred on the pointer (on the first monitor
  // when the pointer is on none), for a picture to read text in.
  void ChooseAroundPointerForTest(std::int32_t width, std::int32_t height);

  // Marks the set closed and asks every window to close.
  void Close();
  // Closes the set, asks every window to close, then waits for all of them against one 2 s
  // deadline; a window thread still running then is left to end on its own.
  void Dispose();

  // Raised on a window's thread, with no lock held.
  Event<ScreenInkMode> ModeChanged;
  Event<InkWheel, std::int32_t, bool> Wheeled;
  // A choice of a part of the screen ended with a picture or a bare part.
  Event<ScreenGrab> Grabbed;
  // One that ended with nothing; on a window's thread, or on the thread of the Command that
  // ended it.
  Event<> ChoosingCancelled;
  Event<std::vector<std::string>> HostInkChanged;
  // Only the first window failure; the set is closed then.
  Event<std::string> Failed;

 private:
  struct Entry {
    std::shared_ptr<IScreenInkWindow> Window;
    Rect Monitor;
    ScreenInkMode Reported = ScreenInkMode::Off;
  };

  ScreenInkSet(const ScreenInkSettings& settings, Services services);

  void Log(const std::string& line) const;
  void Reconcile(bool required);
  void OpenFor(const Rect& monitor);
  // Runs a command under the lock; true when it ended a choice of a part of the screen.
  bool CommandLocked(ScreenInkCommand command);
  std::int32_t PointerScreen();
  std::int32_t IndexOf(const IScreenInkWindow* window) const;
  bool IsHome(const Rect& monitor) const;
  IScreenInkWindow* Home() const;
  // The home monitor, and any the target reaches into.
  bool ShowsGuests(const Rect& monitor) const;
  std::vector<IScreenInkWindow*> GuestWindows() const;
  void Place(IScreenInkWindow& window, const Rect& monitor) const;
  // Gives the window the guests' marks and texts the set holds.
  void HandMarks(IScreenInkWindow& window) const;
  ScreenInkMode CombinedLocked() const;

  // Relays from the windows, on their threads.
  void WindowModeChanged(const IScreenInkWindow* window, ScreenInkMode mode);
  void WindowStoppedByDisplayChange();
  void WindowSelectionEnded(const IScreenInkWindow* window, const std::optional<ScreenGrab>& grab);
  void WindowFailed(const std::string& message);

  const Services services_;
  std::mutex lock_;
  std::vector<Entry> windows_;
  // Windows of monitors that went away: asked to close, waited for at Dispose.
  std::vector<std::shared_ptr<IScreenInkWindow>> retired_;
  ScreenInkSettings settings_;
  HotkeySettings wheels_;
  ScreenInkState state_;
  const IScreenInkWindow* whiteboardWindow_ = nullptr;
  ScreenInkMode lastMode_ = ScreenInkMode::Off;
  bool closed_ = false;
  GuestList<GuestStroke> guestMarkup_ = EmptyGuestList<GuestStroke>();
  GuestOverlay guestOverlay_ = GuestOverlay::Empty();
  bool mirroring_ = false;
  std::optional<InkRect> target_;
  bool targetHidden_ = false;
};

}  // namespace pelmorant
