#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Threads.h"
#include "platform/screen/CaptureItem.h"

namespace pelmorant {

// The running delivery of one capture item's pictures: its thread ("Pelmorant screen capture")
// waits on its own display connection for changes and hands over the pictures.
class CaptureFrameSource {
 public:
  // Starts the thread and returns once it watches the item. Throws PlatformError when it cannot.
  CaptureFrameSource(std::uint64_t handle, CaptureItemKind kind, CaptureFrameOptions options);
  // Stops the thread and waits for it; no callback runs after it returns, unless it is called
  // from a callback, which then returns before the thread ends.
  ~CaptureFrameSource();
  CaptureFrameSource(const CaptureFrameSource&) = delete;
  CaptureFrameSource& operator=(const CaptureFrameSource&) = delete;

  struct Wake;

 private:
  std::shared_ptr<Wake> wake_;
  BoundedThread thread_;
};

}  // namespace pelmorant
