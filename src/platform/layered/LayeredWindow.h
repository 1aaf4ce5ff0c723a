#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Threads.h"
#include "platform/screen/ScreenArea.h"

namespace pelmorant {

// One monitor: its whole area, the part of it that windows may use (without panels), and its
// scale (pixels per device-independent pixel).
struct LayeredMonitor {
  ScreenArea Area;
  ScreenArea WorkArea;
  double Scale = 1;
  bool Primary = false;
};

// Where the pointer is, on the screen and in the window, and which modifiers the event had.
struct LayeredPointer {
  std::int32_t ScreenX = 0;
  std::int32_t ScreenY = 0;
  std::int32_t WindowX = 0;
  std::int32_t WindowY = 0;
  bool Control = false;
  bool Alt = false;
  bool Shift = false;
};

// A pointer shape of a layered window's catcher; 0 is none (the parent's).
using LayeredCursor = std::uint32_t;
enum class LayeredThemeCursor { Cross, SizeAll, Hand };

enum class LayeredButton { Left, Right };

// The windows of one layered window's thread and the desktop they are on; used on that thread
// only. Surface 0 is the main window; companions follow it, never take the pointer and stay
// out of the taskbar like it.
class LayeredDisplay {
 public:
  using Surface = int;
  static constexpr Surface kMain = 0;

  virtual ~LayeredDisplay() = default;

  // A companion window titled `title`: above the main one, transient for it, taking no input.
  virtual Surface CreateCompanion(const std::string& title) = 0;
  // The system's id of the surface's window (for CaptureExclusion).
  virtual std::uintptr_t WindowId(Surface surface) const = 0;
  // The surface's picture, premultiplied BGRA, rows without gaps, of this size: made anew only
  // when the size changes (then cleared), else the same pixels as last time.
  virtual std::span<std::uint8_t> Pixels(Surface surface, std::int32_t width, std::int32_t height) = 0;
  // Shows the surface's picture with its top-left corner at (x, y), sizing the window to it.
  virtual void Present(Surface surface, std::int32_t x, std::int32_t y) = 0;
  // The main window takes the pointer only where its picture's alpha is not zero (and, without
  // a compositor to blend it, shows only there). Call it when the picture's outline changed.
  virtual void ShapeFromAlpha() = 0;
  virtual void Show(Surface surface) = 0;
  virtual void Hide(Surface surface) = 0;

  // The monitors, the primary one first.
  virtual std::vector<LayeredMonitor> Monitors() = 0;
  // The pointer's position on the screen.
  virtual LayeredPointer Pointer() = 0;

  // The monitor's picture without a compositor shows only where its alpha is above `above`,
  // re-read within `area` (window pixels); with one it shows whole.
  virtual void ShapeShownFromAlpha(std::uint8_t above, const ScreenArea& area) = 0;
  // Shows only `areas` (window pixels) of the main surface's picture anew, which must keep its
  // size and place.
  virtual void PresentAreas(std::span<const ScreenArea> areas) = 0;
  // Whether a compositor blends the windows (it owns the screen's manager selection now).
  virtual bool Composited() = 0;

  // The catcher: an invisible window over `area` (screen pixels) above the main one, taking the
  // pointer everywhere in it but in `holes` (relative to `area`); raised at each call. Its events
  // reach the handler as the main window's, in the same window coordinates.
  virtual void Catch(const ScreenArea& area, std::span<const ScreenArea> holes) = 0;
  virtual void StopCatching() = 0;
  // Pointer shapes of the catcher, freed with the display; 0 when they cannot be made.
  virtual LayeredCursor ThemeCursor(LayeredThemeCursor shape) = 0;
  // From size x size ARGB pixels (premultiplied, rows top-down) with its hot spot.
  virtual LayeredCursor PixelCursor(std::span<const std::uint32_t> argb, std::int32_t size, std::int32_t hotX,
                                    std::int32_t hotY) = 0;
  virtual void UseCursor(LayeredCursor cursor) = 0;
  // Remembers the active window and gives the keyboard to the catcher (which must be catching);
  // false when the focus did not move there.
  virtual bool TakeKeyboard() = 0;
  // Gives the keyboard back to the remembered window while the catcher still has it; the server
  // has moved the focus when it returns.
  virtual void ReturnKeyboard() = 0;
  // While Alt is down, presses and releases a key that types nothing, so that the focused
  // application does not take the Alt release for a lone Alt press.
  virtual void MaskAlt() = 0;

  // Escape went down since the last call or is down now, whatever window has the keyboard and
  // without taking the key from it. Presses between two calls are seen while watching (through
  // the server's raw key events), else only a key held at the call.
  virtual void WatchEscape(bool on) = 0;
  virtual bool EscapePressed() = 0;
  // Copies the screen as shown in `area` (screen pixels) into `into`, area.Width x area.Height
  // x 4 bytes: blue, green, red, alpha 255, rows without gaps. False when the server refused,
  // and then `refusal` names its error. Throws PlatformError when no memory can be shared with
  // the server.
  virtual bool GrabScreen(const ScreenArea& area, std::span<std::uint8_t> into, std::string& refusal) = 0;
  // Returns once the server did all that was asked of it and a compositor had two frames to show
  // it (the screen's refresh notices, else 2 x 16.7 ms).
  virtual void WaitForScreen() = 0;

  // Runs the timer with this period; zero stops it.
  virtual void SetTimer(std::chrono::milliseconds period) = 0;
  // Stops the timer.
  virtual void StopTimer() = 0;
  // Ends the loop once the current event is handled; the windows then close.
  virtual void Close() = 0;
};

// Runs work on a layered window's thread, soon; nothing once the window closed. Any thread, and
// also after the window is gone.
using LayeredPost = std::function<void(std::function<void()>)>;

// What happens to one layered window, called on its thread.
class LayeredWindowHandler {
 public:
  virtual ~LayeredWindowHandler() = default;
  // The main window exists, not yet shown; `display` serves until the thread ends. An exception
  // fails the start.
  virtual void Started(LayeredDisplay& display, LayeredPost post) = 0;
  // Every 33 ms while the timer runs.
  virtual void Timer() = 0;
  virtual void ButtonDown(LayeredButton button, const LayeredPointer& pointer) = 0;
  virtual void ButtonUp(LayeredButton button, const LayeredPointer& pointer) = 0;
  virtual void PointerMoved(const LayeredPointer& pointer) = 0;
  // One wheel notch is +120 (away from the user) or -120.
  virtual void Wheel(std::int32_t delta, const LayeredPointer& pointer) = 0;
  // The left button's implicit grab ended: released, or taken by another grab.
  virtual void CaptureLost() = 0;
  // The monitors, their work areas or their scale changed.
  virtual void DisplaysChanged() = 0;
  // The catcher had the keyboard: a key typed this code point (Backspace 8, Return 13, Escape
  // 27 included); and it lost the keyboard to another window.
  virtual void KeyTyped(char32_t) {}
  virtual void FocusLost() {}
  // A call above threw after the start: the timer stops and the window closes. Called once;
  // later exceptions are dropped.
  virtual void Failed(std::exception_ptr error) = 0;
};

struct LayeredWindowOptions {
  std::string ThreadName;
  std::string Title;
  // The steps a failed start names: reaching the display, making the window.
  std::string ConnectStep;
  std::string CreateStep;
  // The monitors' areas (the primary one first) instead of RandR's, for tests of layouts a
  // test server cannot have; work areas and scale still come from the desktop.
  std::function<std::vector<ScreenArea>()> MonitorLayout;
  // The windows' class (WM_CLASS instance and class); "pelmorant", "Pelmorant" when empty.
  std::string ClassName;
  // The windows are placed by the program alone, outside the window manager's care.
  bool OverrideRedirect = false;
  // The main window never takes the pointer; the catcher does (LayeredDisplay::Catch).
  bool ClickThrough = false;
  // The pointer's shape over the main window; none keeps the desktop's.
  std::optional<LayeredThemeCursor> Cursor;
  // The timer's period from the start; zero leaves it off until SetTimer.
  std::chrono::milliseconds TimerPeriod{33};
};

// A borderless always-on-top window with per-pixel alpha on a thread of its own, with its own
// connection to the X display and its own event loop: the main window, skipped by the taskbar
// and the pager and never focused, and its companions. The handler, shared with the thread, is
// called only there.
class LayeredWindow {
 public:
  // Starts the thread and blocks until the handler's Started returned; its exception, or a
  // failure to reach the display or make the window (PlatformError naming the option's step),
  // is rethrown here after the thread ended.
  static std::unique_ptr<LayeredWindow> Open(LayeredWindowOptions options,
                                             std::shared_ptr<LayeredWindowHandler> handler);

  // Closes and waits at most 2 s (see Dispose).
  ~LayeredWindow();
  LayeredWindow(const LayeredWindow&) = delete;
  LayeredWindow& operator=(const LayeredWindow&) = delete;

  // Runs `work` on the window's thread, soon; nothing once it closed. Any thread.
  void Post(std::function<void()> work);
  // Asks the window to close. Any thread.
  void Close();
  // Closes and waits at most `wait` for the thread; false when it is still running then (it
  // ends on its own, keeping what it shares).
  bool Dispose(std::chrono::steady_clock::duration wait = BoundedThread::kDefaultWait);

  struct Loop;  // the thread's state, shared with it

 private:
  explicit LayeredWindow(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}

  std::shared_ptr<Loop> loop_;
  BoundedThread thread_;
};

// Xft.dpi / 96 from the X resources text (as in RESOURCE_MANAGER), else 1.
double ScaleFromResources(const std::string& resources);

}  // namespace pelmorant
