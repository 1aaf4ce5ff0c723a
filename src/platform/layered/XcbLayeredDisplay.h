#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/layered/LayeredWindow.h"
#include "platform/screen/XcbConnection.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_device cairo_device_t;

namespace pelmorant {

// The X11 side of a layered window: its own connection, the ARGB windows drawn with cairo-xcb,
// their shapes, the desktop's monitors, and the event loop that calls the handler. On the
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
  void Show(Surface surface) override;
  void Hide(Surface surface) override;
  std::vector<LayeredMonitor> Monitors() override;
  LayeredPointer Pointer() override;
  void StartTimer();
  void StopTimer() override;
  void Close() override { closing_ = true; }

  // Runs the loop until Close, a close asked through `wake` (`closeAsked` set), or a lost
  // connection (PlatformError). `posted` runs the work other threads posted.
  void Run(LayeredWindowHandler& handler, int wakeFd, const std::atomic<bool>& closeAsked,
           const std::function<void()>& posted);

 private:
  struct Window {
    xcb_window_t Id = XCB_NONE;
    cairo_surface_t* Target = nullptr;  // the window
    cairo_t* Painter = nullptr;         // draws on Target
    cairo_surface_t* Image = nullptr;   // the picture, owning its pixels
    std::int32_t X = 0, Y = 0, Width = 1, Height = 1;
    std::int32_t ImageWidth = 0, ImageHeight = 0;
    bool Configured = false;
    bool Mapped = false;
  };

  Window MakeWindow(const std::string& title, xcb_window_t transientFor);
  // Destroys the windows and lets cairo forget the connection.
  void Release();
  void Destroy(Window& window);
  void SetText(xcb_window_t window, const std::string& property, const std::string& type, const std::string& text);
  void SetAtoms(xcb_window_t window, const std::string& property, const std::string& type,
                const std::vector<std::string>& values);
  bool Composited();
  ScreenArea WorkAreaOf(const ScreenArea& monitor);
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
  // cairo's state of this connection, which it keeps by the connection's address until finished.
  cairo_device_t* device_ = nullptr;
  std::vector<Window> windows_;
  std::vector<xcb_rectangle_t> shape_;
  int timerFd_ = -1;
  std::uint8_t randrEvent_ = 0;
  bool hasRandr_ = false;
  xcb_atom_t workAreaAtom_ = XCB_NONE;
  xcb_atom_t resourcesAtom_ = XCB_NONE;
  bool closing_ = false;
  bool failed_ = false;
};

}  // namespace pelmorant
