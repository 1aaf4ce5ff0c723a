/*
 * Checks that a monitor or window exists, then wraps its handle together with the connection that
 * found it. Size and minimised queries go over that connection under the mutex and report the
 * state at the time of the call. Frame delivery shares none of this: the source gets only the
 * handle, the kind and the options.
 */
#include "platform/screen/CaptureItem.h"

#include <fmt/format.h>

#include "platform/core/PlatformError.h"
#include "platform/core/X11ErrorNames.h"
#include "platform/screen/CaptureFrameSource.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

namespace {

// The window's attributes, or none with the server's error code when it has no such window.
XcbReply<xcb_get_window_attributes_reply_t> CaptureWindowAttributes(const XcbConnection& x, std::uint64_t window,
                                                                    std::uint8_t* errorCode = nullptr) {
  xcb_generic_error_t* error = nullptr;
  auto attributes = TakeXcbReply(xcb_get_window_attributes_reply(
      x.Get(), xcb_get_window_attributes(x.Get(), static_cast<xcb_window_t>(window)), &error));
  // A lost connection can give neither a reply nor an error, so the caller's code then keeps its
  // initial value. The error is heap memory owned here, and freeing a null one is harmless.
  if (error != nullptr && errorCode != nullptr) *errorCode = error->error_code;
  std::free(error);
  return attributes;
}

}  // namespace

std::shared_ptr<CaptureItem> CaptureItem::Open(std::uint64_t handle, CaptureItemKind kind) {
  auto x = std::make_unique<XcbConnection>();
  if (kind == CaptureItemKind::Display) {
    if (!FindDisplay(*x, handle)) {
      throw PlatformError("xcb_randr_get_monitors", 0, fmt::format("no monitor has the name atom {}", handle));
    }
  } else {
    std::uint8_t code = 0;
    // The code is written during this call and read only when no attributes came back.
    if (!CaptureWindowAttributes(*x, handle, &code)) {
      throw PlatformError("xcb_get_window_attributes", code, X11ErrorName(code));
    }
  }
  // The constructor is private, which std::make_shared could not reach, hence the plain new.
  return std::shared_ptr<CaptureItem>(new CaptureItem(std::move(x), handle, kind));
}

bool CaptureItem::IsWindow(std::uint64_t handle) {
  XcbConnection x;
  return CaptureWindowAttributes(x, handle) != nullptr;
}

CaptureItem::CaptureItem(std::unique_ptr<XcbConnection> connection, std::uint64_t handle, CaptureItemKind kind)
    : connection_(std::move(connection)), handle_(handle), kind_(kind) {}

// Defined here because the header only forward-declares XcbConnection, and unique_ptr needs the
// complete type to delete it.
CaptureItem::~CaptureItem() = default;

std::string CaptureItem::KindText() const { return kind_ == CaptureItemKind::Display ? "display" : "window"; }

std::string CaptureItem::ToString() const { return fmt::format("CaptureItem {{ {} 0x{:X} }}", KindText(), handle_); }

CaptureSize CaptureItem::Size() const {
  std::lock_guard lock(mutex_);
  const XcbConnection& x = *connection_;
  if (kind_ == CaptureItemKind::Display) {
    auto display = FindDisplay(x, handle_);
    return display ? CaptureSize{display->Width, display->Height} : CaptureSize{};
  }
  auto geometry = TakeXcbReply(
      xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), static_cast<xcb_window_t>(handle_)), nullptr));
  return geometry ? CaptureSize{geometry->width, geometry->height} : CaptureSize{};
}

bool CaptureItem::IsMinimised() const {
  // Answered before locking, since a display needs no request.
  if (kind_ == CaptureItemKind::Display) return false;
  std::lock_guard lock(mutex_);
  return connection_->IsMinimised(static_cast<xcb_window_t>(handle_));
}

// Takes no lock, because it reads only members that are const after construction.
std::unique_ptr<CaptureFrameSource> CaptureItem::StartFrames(CaptureFrameOptions options) const {
  return std::make_unique<CaptureFrameSource>(handle_, kind_, std::move(options));
}

}  // namespace pelmorant
