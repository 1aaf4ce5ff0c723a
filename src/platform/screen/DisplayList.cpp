/*
 * Turns the server's RandR monitors into display records and answers lookups over them by handle,
 * by point or by window. Each lookup builds the list anew, so it sees the present layout. The list
 * is never empty, and the nearest-display search depends on that.
 */
#include "platform/screen/DisplayList.h"

#include <xcb/randr.h>

#include <optional>

#include "platform/screen/XcbConnection.h"

namespace pelmorant {

std::vector<CaptureCandidates::Display> ListDisplays(const XcbConnection& x) {
  std::vector<CaptureCandidates::Display> displays;
  // An empty owner of the reply type, so that a server without RandR takes the same path below as
  // one that gives no reply.
  auto monitors = TakeXcbReply<xcb_randr_get_monitors_reply_t>(nullptr);
  if (x.Extension(&xcb_randr_id)) {
    // The final 1 asks for active monitors only.
    monitors.reset(xcb_randr_get_monitors_reply(x.Get(), xcb_randr_get_monitors(x.Get(), x.Root(), 1), nullptr));
  }
  if (monitors) {
    // Monitor records vary in length, because each is followed by its outputs, so they must be
    // stepped through with the iterator and not indexed.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
      const auto& monitor = *it.data;
      displays.push_back(CaptureCandidates::Display{.Handle = monitor.name,
                                                    .Device = x.AtomName(monitor.name),
                                                    .X = monitor.x,
                                                    .Y = monitor.y,
                                                    .Width = monitor.width,
                                                    .Height = monitor.height,
                                                    .Primary = monitor.primary != 0});
    }
  }
  // Covers a missing extension, a failed request and an empty monitor list alike.
  if (displays.empty()) {
    displays.push_back(CaptureCandidates::Display{.Handle = x.Root(),
                                                  .Device = x.Name(),
                                                  .X = 0,
                                                  .Y = 0,
                                                  .Width = x.Screen().width_in_pixels,
                                                  .Height = x.Screen().height_in_pixels,
                                                  .Primary = true});
  }
  return displays;
}

namespace {

ScreenArea NearestDisplay(const XcbConnection& x, std::int32_t px, std::int32_t py) {
  std::optional<ScreenArea> best;
  std::int64_t bestDistance = 0;
  for (const auto& display : ListDisplays(x)) {
    const ScreenArea area{display.X, display.Y, display.Width, display.Height};
    const std::int64_t distance = DistanceSquared(area, px, py);
    // The strict comparison keeps the earlier display in the server's order when two are equally
    // near.
    if (!best || distance < bestDistance) best = area, bestDistance = distance;
  }
  return *best;  // ListDisplays names the whole root at least
}

}  // namespace

ScreenArea DisplayNearestPoint(std::int32_t x, std::int32_t y) { return NearestDisplay(XcbConnection(), x, y); }

std::optional<ScreenArea> DisplayNearestWindow(std::uint64_t window) {
  const XcbConnection x;
  const auto id = static_cast<xcb_window_t>(window);
  auto geometry = TakeXcbReply(xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), id), nullptr));
  auto place = TakeXcbReply(
      xcb_translate_coordinates_reply(x.Get(), xcb_translate_coordinates(x.Get(), id, x.Root(), 0, 0), nullptr));
  // Either reply is missing when the window is gone, perhaps between the two requests.
  if (!geometry || !place) return std::nullopt;
  // Measures from the window's centre: an 800 x 600 window at (100, 50) is looked up at (500,
  // 350).
  return NearestDisplay(x, place->dst_x + geometry->width / 2, place->dst_y + geometry->height / 2);
}

// The handle must come from the same kind of listing: a monitor's name atom, or the root's id when
// the fallback entry was in use.
std::optional<CaptureCandidates::Display> FindDisplay(const XcbConnection& x, std::uint64_t handle) {
  for (auto& display : ListDisplays(x)) {
    if (display.Handle == handle) return display;
  }
  return std::nullopt;
}

}  // namespace pelmorant
