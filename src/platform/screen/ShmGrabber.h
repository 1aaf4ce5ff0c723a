#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmorant {

class XcbConnection;

// Reads rectangles of drawables through MIT-SHM into memory shared with the display server, so
// that a picture crosses the connection without being copied through the socket.
class ShmGrabber {
 public:
  // Throws PlatformError when the server offers no MIT-SHM with file descriptors (version 1.2).
  explicit ShmGrabber(const XcbConnection& x);
  ~ShmGrabber();
  ShmGrabber(const ShmGrabber&) = delete;
  ShmGrabber& operator=(const ShmGrabber&) = delete;

  // The rectangle's pixels (blue, green, red, alpha 255; rows without gaps), writable and valid
  // until the next Grab; empty when the server refuses (a drawable gone, a rectangle outside it),
  // and then `errorCode`, when given, holds the X error's code (0 for none).
  // Throws PlatformError when shared memory cannot be made.
  std::span<std::uint8_t> Grab(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::uint8_t* errorCode = nullptr);
  // The same pixels copied into `into` (width x height x 4 bytes, else std::invalid_argument),
  // so that a caller keeping pictures in memory of its own crosses them once; false when the
  // server refuses.
  bool GrabInto(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::span<std::uint8_t> into, std::uint8_t* errorCode = nullptr);

 private:
  // Has the server write the rectangle into the shared memory; false when it refuses.
  bool Fetch(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::uint8_t* errorCode);
  void Reserve(std::size_t bytes);
  void Release();

  const XcbConnection& x_;
  std::uint32_t segment_ = 0;
  std::uint8_t* memory_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace pelmorant
