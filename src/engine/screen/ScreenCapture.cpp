/*
 * Opens capture items for windows and displays and turns the platform's refusals into failed
 * results with a readable message, while other errors pass on to the caller.
 */
#include "engine/screen/ScreenCapture.h"

#include <fmt/format.h>

#include "engine/screen/ScreenRecorder.h"

namespace pelmorant {

namespace {

// Must be called from inside a catch block: the bare throw passes on the exception being handled,
// with its own type, when it is not a platform error.
Result<std::shared_ptr<CaptureItem>> CaptureRefused(const char* kind, const std::exception& error) {
  if (!ScreenRecorder::IsInteropFailure(error)) throw;
  return Result<std::shared_ptr<CaptureItem>>::Fail(
      fmt::format("The display server cannot capture that {}: {}", kind, error.what()));
}

}  // namespace

Result<std::shared_ptr<CaptureItem>> ScreenCapture::ForWindow(std::uint64_t window) {
  try {
    // The check talks to the server as well, so its errors are reported the same way as those of
    // Create.
    if (!CaptureItem::IsWindow(window)) {
      return Result<std::shared_ptr<CaptureItem>>::Fail(fmt::format("0x{:X} is not a window.", window));
    }
  } catch (const std::exception& error) {
    return CaptureRefused("window", error);
  }
  return Create(window, false);
}

Result<std::shared_ptr<CaptureItem>> ScreenCapture::Create(std::uint64_t handle, bool isMonitor) {
  const char* kind = isMonitor ? "display" : "window";
  try {
    return Result<std::shared_ptr<CaptureItem>>::Success(
        CaptureItem::Open(handle, isMonitor ? CaptureItemKind::Display : CaptureItemKind::Window));
  } catch (const std::exception& error) {
    return CaptureRefused(kind, error);
  }
}

bool ScreenCapture::IsMinimised(const CaptureItem& item) { return item.IsMinimised(); }

}  // namespace pelmorant
