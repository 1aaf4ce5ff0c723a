#include "platform/screen/XcbCursor.h"

#include <xcb/xfixes.h>

#include <algorithm>

#include "platform/core/PlatformError.h"
#include "platform/screen/CursorBlend.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

namespace {

bool CursorAreasMeet(const ScreenArea& a, const ScreenArea& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

}  // namespace

XcbCursor::XcbCursor(const XcbConnection& x) : x_(x) {
  auto events = x.Extension(&xcb_xfixes_id);
  auto version = TakeXcbReply<xcb_xfixes_query_version_reply_t>(nullptr);
  if (events) {
    version.reset(xcb_xfixes_query_version_reply(x.Get(), xcb_xfixes_query_version(x.Get(), 4, 0), nullptr));
  }
  if (!version || version->major_version < 4) {
    throw PlatformError("xcb_xfixes_query_version", 0, "the display server offers no XFixes 4");
  }
  firstEvent_ = *events;
  xcb_xfixes_select_cursor_input(x.Get(), x.Root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
}

bool XcbCursor::TakeEvent(const xcb_generic_event_t& event) {
  if ((event.response_type & 0x7F) != firstEvent_ + XCB_XFIXES_CURSOR_NOTIFY) return false;
  pictureStale_ = true;
  return true;
}

bool XcbCursor::Refresh(const ScreenArea& area) {
  const ScreenArea before = place_;
  const bool shownBefore = shown_;
  const std::uint32_t serialBefore = serial_;
  auto pointer = TakeXcbReply(xcb_query_pointer_reply(x_.Get(), xcb_query_pointer(x_.Get(), x_.Root()), nullptr));
  shown_ = pointer && pointer->same_screen;
  if (pictureStale_) {
    auto image =
        TakeXcbReply(xcb_xfixes_get_cursor_image_reply(x_.Get(), xcb_xfixes_get_cursor_image(x_.Get()), nullptr));
    if (image) {
      const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
      picture_.assign(pixels, pixels + std::size_t(image->width) * image->height);
      pictureWidth_ = image->width;
      pictureHeight_ = image->height;
      hotX_ = image->xhot;
      hotY_ = image->yhot;
      serial_ = image->cursor_serial;
      pictureStale_ = false;
    }
  }
  if (pointer) {
    place_ = ScreenArea{pointer->root_x - hotX_, pointer->root_y - hotY_, pictureWidth_, pictureHeight_};
  }
  if (place_ == before && shown_ == shownBefore && serial_ == serialBefore) return false;
  return (shownBefore && CursorAreasMeet(before, area)) || (shown_ && CursorAreasMeet(place_, area));
}

void XcbCursor::DrawOnto(std::span<std::uint8_t> bgra, const ScreenArea& area) const {
  if (!shown_ || picture_.empty()) return;
  BlendCursor(bgra, area.Width, area.Height, CursorPicture{picture_, pictureWidth_, pictureHeight_}, place_.X - area.X,
              place_.Y - area.Y);
}

}  // namespace pelmorant
