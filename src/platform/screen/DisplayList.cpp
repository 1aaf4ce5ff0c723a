#include "platform/screen/DisplayList.h"

#include <xcb/randr.h>

#include "platform/screen/XcbConnection.h"

namespace pelmorant {

std::vector<CaptureCandidates::Display> ListDisplays(const XcbConnection& x) {
  std::vector<CaptureCandidates::Display> displays;
  auto monitors = TakeXcbReply<xcb_randr_get_monitors_reply_t>(nullptr);
  if (x.Extension(&xcb_randr_id)) {
    monitors.reset(xcb_randr_get_monitors_reply(x.Get(), xcb_randr_get_monitors(x.Get(), x.Root(), 1), nullptr));
  }
  if (monitors) {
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

std::optional<CaptureCandidates::Display> FindDisplay(const XcbConnection& x, std::uint64_t handle) {
  for (auto& display : ListDisplays(x)) {
    if (display.Handle == handle) return display;
  }
  return std::nullopt;
}

}  // namespace pelmorant
