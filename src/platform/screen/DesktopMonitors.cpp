/*
 * Reads monitor areas and the pointer position over one connection held for the object's lifetime,
 * asking the server again on each call so that layout changes show up.
 */
#include "platform/screen/DesktopMonitors.h"

#include "platform/screen/DisplayList.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

DesktopMonitors::DesktopMonitors() : x_(std::make_unique<XcbConnection>()) {}

// Defaulted here, where XcbConnection is complete, as the unique_ptr member requires.
DesktopMonitors::~DesktopMonitors() = default;

std::vector<ScreenArea> DesktopMonitors::Monitors() const {
  std::vector<ScreenArea> areas;
  for (const CaptureCandidates::Display& display : ListDisplays(*x_))
    areas.push_back({display.X, display.Y, display.Width, display.Height});
  return areas;
}

std::optional<DesktopMonitors::Point> DesktopMonitors::Pointer() const {
  auto reply = TakeXcbReply(xcb_query_pointer_reply(x_->Get(), xcb_query_pointer(x_->Get(), x_->Root()), nullptr));
  if (!reply) return std::nullopt;
  return Point{reply->root_x, reply->root_y};
}

}  // namespace pelmorant
