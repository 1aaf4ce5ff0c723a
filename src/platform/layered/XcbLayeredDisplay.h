#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/layered/LayeredWindow.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

// The X11 side of a layered window: its own connection, the ARGB windows and their pictures in
// memory shared with the server (MIT-SHM), their shapes, the desktop's monitors, and the event loop that calls the handler. On the
// window's thread only.
class XcbLayeredDisplay final : public LayeredDisplay {
 public:
  // Connects and makes the main window (unmapped). Throws PlatformError naming the option's
  // connect or create step.
  explicit XcbLayeredDisplay(const LayeredWindowOptions& options);
  ~XcbLayeredDisplay() override;
  XcbLayeredDisplay(const XcbLayeredDisplay&) = delete;
  XcbLayeredDisplay& operator=(const XcbLayeredDisplay&) = delete;

  Surface CreateCompanion(const std::string& title) override;
  std::uintptr_t WindowId(Surface surface) const override { return windows_.at(surface).Id; }
  std::span<std::uint8_t> Pixels(Surface surface, std::int32_t width, std::int32_t height) override;
  void Present(Surface surface, std::int32_t x, std::int32_t y) override;
  void ShapeFromAlpha() override;
  void ShapeShownFromAlpha(std::uint8_t above, const ScreenArea& area) override;
  void PresentAreas(std::span<const ScreenArea> areas) override;
  bool Composited() override;
  void Catch(const ScreenArea& area, std::span<const ScreenArea> holes) override;
  void StopCatching() override;
  LayeredCursor ThemeCursor(LayeredThemeCursor shape) override;
  LayeredCursor PixelCursor(std::span<const std::uint32_t> argb, std::int32_t size, std::int32_t hotX,
                            std::int32_t hotY) override;
  void UseCursor(LayeredCursor cursor) override;
  bool TakeKeyboard() override;
  void ReturnKeyboard() override;
  void MaskAlt() override;
  void WatchEscape(bool on) override;
  bool EscapePressed() override;
  bool GrabScreen(const ScreenArea& area, std::span<std::uint8_t> into, std::string& refusal) override;
  void WaitForScreen() override;
  void Show(Surface surface) override;
  void Hide(Surface surface) override;
  std::vector<LayeredMonitor> Monitors() override;
  LayeredPointer Pointer() override;
  void SetTimer(std::chrono::milliseconds period) override;
  void StopTimer() override { SetTimer(std::chrono::milliseconds(0)); }
  void Close() override { closing_ = true; }

  // Runs the loop until Close, a close asked through `wake` (`closeAsked` set), or a lost
  // connection (PlatformError). `posted` runs the work other threads posted.
  void Run(LayeredWindowHandler& handler, int wakeFd, const std::atomic<bool>& closeAsked,
           const std::function<void()>& posted);

 private:
  struct Window {
    xcb_window_t Id = XCB_NONE;
    // The picture, shared with the server: premultiplied BGRA, rows without gaps.
    std::uint8_t* Pixels = nullptr;
    std::size_t Bytes = 0;
    std::uint32_t Segment = 0;
    // A put of the picture that the server may still be reading.
    bool PutPending = false;
    std::int32_t X = 0, Y = 0, Width = 1, Height = 1;
    std::int32_t ImageWidth = 0, ImageHeight = 0;
    bool Configured = false;
    bool Mapped = false;
  };

  Window MakeWindow(const std::string& title, xcb_window_t transientFor);
  // Destroys the windows and their pictures.
  void Release();
  void Destroy(Window& window);
  void FreePixels(Window& window);
  // Has the server copy `area` of the window's picture onto the window.
  void Put(Window& window, const ScreenArea& area);
  void SetText(xcb_window_t window, const std::string& property, const std::string& type, const std::string& text);
  void SetAtoms(xcb_window_t window, const std::string& property, const std::string& type,
                const std::vector<std::string>& values);
  // The runs of pixels with alpha above `above` in `area` of the main window's picture.
  void AlphaRuns(std::uint8_t above, const ScreenArea& area);
  bool IsOurs(xcb_window_t window) const { return window == windows_.front().Id || window == catcher_; }
  void Raise(xcb_window_t window);
  std::string ClassText() const;
  // The code point a key press types with the event's modifiers; 0 for none.
  char32_t Typed(xcb_keycode_t keycode, std::uint16_t state);
  // Frees the catcher, the cursors and the keyboard map.
  void ReleaseInput();
  ScreenArea WorkAreaOf(const ScreenArea& monitor);
  // A raw key press seen by XInput2 (XcbLayeredScreen.cpp); true when it was one.
  bool TakeRawKey(const xcb_generic_event_t& event);
  void ReleaseScreen();
  // Waits for one refresh notice of the root; false without one within 100 ms.
  bool WaitForRefresh();
  double Scale();
  void Dispatch(LayeredWindowHandler& handler, xcb_generic_event_t* event);
  // Calls `call`; an exception after the start stops the timer, closes, and goes to Failed once.
  template <typename Call>
  void Guard(LayeredWindowHandler& handler, Call&& call);

  const LayeredWindowOptions options_;
  const std::unique_ptr<XcbConnection> x_;
  xcb_connection_t* const c_;
  xcb_visualtype_t* visual_ = nullptr;
  xcb_colormap_t colormap_ = XCB_NONE;
  // Copies pictures onto the (32-bit) windows.
  xcb_gcontext_t gc_ = XCB_NONE;
  std::vector<Window> windows_;
  std::vector<xcb_rectangle_t> shape_;
  int timerFd_ = -1;
  std::uint8_t randrEvent_ = 0;
  bool hasRandr_ = false;
  xcb_atom_t workAreaAtom_ = XCB_NONE;
  xcb_atom_t resourcesAtom_ = XCB_NONE;
  bool closing_ = false;
  bool failed_ = false;
  // The catcher (InputOnly), made at the first Catch.
  xcb_window_t catcher_ = XCB_NONE;
  bool catcherMapped_ = false;
  std::vector<xcb_cursor_t> cursors_;
  // The window that was active when the catcher took the keyboard.
  xcb_window_t previousFocus_ = XCB_NONE;
  // The keyboard as xkbcommon reads it, read anew each time the keyboard is taken.
  std::unique_ptr<struct XcbLayeredKeys> keys_;
  // The screen's grabs and the keys watched while choosing a part of it (XcbLayeredScreen.cpp).
  std::unique_ptr<class ShmGrabber> grabber_;
  std::vector<xcb_keycode_t> escapeKeys_;
  std::optional<std::uint8_t> xinputOpcode_;
  bool watchingEscape_ = false;
  bool escapeSeen_ = false;
  struct xcb_special_event* refreshes_ = nullptr;
  std::uint32_t refreshSerial_ = 0;
  bool refreshTried_ = false;
};

}  // namespace pelmorant
