#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace pelmorant {

class XcbConnection;
class CaptureFrameSource;

enum class CaptureItemKind { Display, Window };

// The size of what a capture item shows, in pixels.
struct CaptureSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  friend bool operator==(const CaptureSize&, const CaptureSize&) = default;
};

// One picture of a capture item, valid only during the call that hands it over.
struct CaptureFrame {
  // 4 bytes a pixel (blue, green, red, alpha 255), rows of Size.Width pixels without gaps.
  std::span<const std::uint8_t> Bgra;
  CaptureSize Size;
  // The monotonic time (100-ns ticks) at which the change it shows was seen.
  std::int64_t Time = 0;
};

// What a frame source hands over and how often. Both callbacks run on the source's thread.
struct CaptureFrameOptions {
  // The shortest time between two pictures, in 100-ns ticks (0: as soon as a change is seen).
  std::int64_t Period = 0;
  // Blend the mouse pointer into the pictures, and deliver a picture when it moves or changes.
  bool Cursor = false;
  std::function<void(const CaptureFrame&)> Frame;
  // Called once when the window is destroyed or the monitor goes away; no picture follows.
  std::function<void()> Closed;
};

// A display (a RandR monitor, or the whole screen) or a top-level window of the X11 display
// named by DISPLAY, whose pictures a frame source delivers as it changes. Thread-safe.
class CaptureItem {
 public:
  // Throws PlatformError when the server cannot be reached or has no such monitor or window, or
  // lacks an extension the capture needs.
  static std::shared_ptr<CaptureItem> Open(std::uint64_t handle, CaptureItemKind kind);

  // True when the server has a window of that id. Throws PlatformError when it cannot be reached.
  static bool IsWindow(std::uint64_t handle);

  ~CaptureItem();
  CaptureItem(const CaptureItem&) = delete;
  CaptureItem& operator=(const CaptureItem&) = delete;

  CaptureItemKind Kind() const { return kind_; }
  // The RandR monitor's name atom (the root window's id for the whole screen) or the window's id.
  std::uint64_t Handle() const { return handle_; }
  // "display" or "window".
  std::string KindText() const;
  std::string ToString() const;

  // The size of the monitor or the window's client area now; 0 x 0 once it is gone.
  CaptureSize Size() const;

  // A window that is iconic, _NET_WM_STATE_HIDDEN or unmapped (or gone); never a display.
  bool IsMinimised() const;

  // Starts delivering pictures on a thread of its own ("Pelmorant screen capture") with its own
  // connection: the first at once, then one after each change, at most one a period. Stops
  // when the returned source is destroyed. Throws PlatformError when it cannot start.
  std::unique_ptr<CaptureFrameSource> StartFrames(CaptureFrameOptions options) const;

 private:
  CaptureItem(std::unique_ptr<XcbConnection> connection, std::uint64_t handle, CaptureItemKind kind);

  // Guards the connection, used one request at a time.
  mutable std::mutex mutex_;
  std::unique_ptr<XcbConnection> connection_;
  const std::uint64_t handle_;
  const CaptureItemKind kind_;
};

}  // namespace pelmorant
