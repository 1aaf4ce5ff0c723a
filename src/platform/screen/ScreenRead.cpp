/*
 * Makes one-off copies of screen pixels, either of a rectangle of the root or of a single window.
 * Both entry points open a connection for that one call, check the request against what the server
 * reports, and end in GrabImage, which copies the reply into a vector, so the picture outlives the
 * connection. A window is first tried through a Composite pixmap and otherwise read directly. A
 * PlatformError from connecting becomes an empty result, as does a server refusal.
 */
#include "platform/screen/ScreenRead.h"

#include <xcb/composite.h>

#include "platform/core/PlatformError.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

namespace {

// The drawable's pixels as BGRA, or none when the server refuses or the format is not 32 bits a pixel.
std::optional<ScreenReadPicture> GrabImage(const XcbConnection& x, xcb_drawable_t drawable, std::int32_t left,
                                           std::int32_t top, std::int32_t width, std::int32_t height) {
  // Waits for the server's answer. No error pointer is passed, so a refusal shows up only as a
  // null image. The plane mask ~0u asks for every plane.
  auto image = TakeXcbReply(xcb_get_image_reply(
      x.Get(),
      xcb_get_image(x.Get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), ~0u),
      nullptr));
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  // The length check must come before the copy, which reads exactly `bytes` from the reply. For
  // 100 x 50 pixels it expects 20000 bytes; a 16-bit format would deliver 10000 and is turned
  // down.
  if (!image || std::size_t(xcb_get_image_data_length(image.get())) != bytes) return std::nullopt;
  ScreenReadPicture picture{.Bgra = std::vector<std::uint8_t>(xcb_get_image_data(image.get()),
                                                               xcb_get_image_data(image.get()) + bytes),
                            .Width = width,
                            .Height = height};
  // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
  for (std::size_t i = 3; i < bytes; i += 4) picture.Bgra[i] = 255;
  return picture;
}

// The window's own pixels through its Composite pixmap, where the server keeps them whole while
// other windows cover it; else the window as shown.
std::optional<ScreenReadPicture> GrabWindowPixels(const XcbConnection& x, xcb_window_t window, std::int32_t width,
                                                  std::int32_t height) {
  if (!x.Extension(&xcb_composite_id)) return GrabImage(x, window, 0, 0, width, height);
  // Composite expects a client to announce its version before other requests. The reply is freed
  // unread.
  std::free(xcb_composite_query_version_reply(x.Get(), xcb_composite_query_version(x.Get(), 0, 4), nullptr));
  // Automatic redirection keeps the window drawn as before; it ends with this connection.
  xcb_composite_redirect_window(x.Get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_pixmap_t pixmap = xcb_generate_id(x.Get());
  // The checked form waits for the server's verdict, so the pixmap id is known to be usable or not
  // before anything is read from it.
  auto named = xcb_request_check(x.Get(), xcb_composite_name_window_pixmap_checked(x.Get(), window, pixmap));
  if (named != nullptr) {
    std::free(named);
    return GrabImage(x, window, 0, 0, width, height);
  }
  auto picture = GrabImage(x, pixmap, 0, 0, width, height);
  // Can go at once, because GrabImage has already copied the pixels.
  xcb_free_pixmap(x.Get(), pixmap);
  return picture;
}

}  // namespace

std::optional<ScreenReadPicture> ScreenRead::Area(std::int32_t x, std::int32_t y, std::int32_t width,
                                                  std::int32_t height) {
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return std::nullopt;
  try {
    XcbConnection connection;
    const auto& screen = connection.Screen();
    // The sums are made in 64 bits, as x + width could overflow 32. On a screen 1920 wide, x =
    // 1900 with width 20 just fits and width 21 is refused.
    if (std::int64_t(x) + width > screen.width_in_pixels || std::int64_t(y) + height > screen.height_in_pixels) {
      return std::nullopt;
    }
    return GrabImage(connection, connection.Root(), x, y, width, height);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

std::optional<ScreenReadPicture> ScreenRead::Window(std::uint64_t window) {
  try {
    XcbConnection x;
    auto id = static_cast<xcb_window_t>(window);
    // Also catches a window that is already gone, since IsMinimised answers true without
    // attributes.
    if (x.IsMinimised(id)) return std::nullopt;
    auto geometry = TakeXcbReply(xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), id), nullptr));
    // The window can still vanish between the two requests, so the geometry may be missing here
    // too.
    if (!geometry || geometry->width == 0 || geometry->height == 0) return std::nullopt;
    return GrabWindowPixels(x, id, geometry->width, geometry->height);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

}  // namespace pelmorant
