#pragma once

#include <cstdint>
#include <span>

#include "platform/shm/SharedSection.h"

namespace pelmorant {

// A view of exactly one Output Feed section (3,110,464 bytes from its start). Owns the section
// handle it was given and the view; both are released on Dispose or destruction. The view is
// writable for the creator and read-only in the camera media source.
class MappedOutputFeed {
 public:
  // Maps the view; a failure releases the section and passes on (PlatformError).
  MappedOutputFeed(SharedSection section, SharedAccess access);

  // The section's bytes, cut to the part the section still holds: another process of the user
  // may shrink it, and touching a mapped page past its end would kill this process. Throws
  // std::logic_error once disposed. Write only into a writable view.
  std::span<std::uint8_t> Span() const;

  // The section's size, owner and mode now.
  SharedObjectStatus Status() const;

  // Releases the view and the section handle, once; later calls do nothing.
  void Dispose();

 private:
  SharedSection section_;
  SharedView view_;
  bool disposed_ = false;
};

}  // namespace pelmorant
