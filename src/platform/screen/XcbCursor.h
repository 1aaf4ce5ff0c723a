#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/screen/CaptureItem.h"
#include "platform/screen/ScreenArea.h"

namespace pelmorant {

class XcbConnection;

// The mouse pointer as XFixes shows it: where it is and what it looks like.
class XcbCursor {
 public:
  // Asks for the server's notices of new cursor pictures. Throws PlatformError without XFixes.
  explicit XcbCursor(const XcbConnection& x);

  // True for a notice that the cursor's picture changed (it is read again on the next Refresh).
  bool TakeEvent(const xcb_generic_event_t& event);

  // Reads the pointer's place (and a changed picture); true when the cursor drawn into `area`
  // may look different from the previous Refresh.
  bool Refresh(const ScreenArea& area);

  // Blends the cursor as last refreshed into a picture of `area`.
  void DrawOnto(std::span<std::uint8_t> bgra, const ScreenArea& area) const;

 private:
  const XcbConnection& x_;
  std::uint8_t firstEvent_ = 0;
  bool pictureStale_ = true;
  std::vector<std::uint32_t> picture_;
  std::int32_t pictureWidth_ = 0;
  std::int32_t pictureHeight_ = 0;
  std::int32_t hotX_ = 0;
  std::int32_t hotY_ = 0;
  std::uint32_t serial_ = 0;
  bool shown_ = false;
  // The cursor's picture on the screen, in root coordinates.
  ScreenArea place_;
};

}  // namespace pelmorant
