/*
 * Wraps a non-blocking eventfd whose counter starts at zero, so the descriptor polls as readable
 * once Set has added one to it.
 */
#include "platform/core/WakeEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/core/PlatformError.h"

namespace pelmorant {

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) PlatformError::ThrowLast("eventfd");
}

WakeEvent::~WakeEvent() { close(fd_); }

bool WakeEvent::Set() const {
  const std::uint64_t one = 1;
  return write(fd_, &one, sizeof one) == sizeof one;
}

}  // namespace pelmorant
