#include "platform/core/PlatformError.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace pelmorant {

std::string SystemMessage(int code) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be the buffer.
  return std::string(strerror_r(code, buffer, sizeof buffer));
}

PlatformError::PlatformError(std::string call, int code)
    : std::runtime_error(fmt::format("{} failed: {} (errno {})", call, SystemMessage(code), code)),
      call_(std::move(call)),
      code_(code) {}

PlatformError::PlatformError(std::string call, int code, const std::string& detail)
    : std::runtime_error(fmt::format("{} failed: {}", call, detail)), call_(std::move(call)), code_(code) {}

void PlatformError::ThrowLast(std::string call) { throw PlatformError(std::move(call), errno); }

PlatformError PlatformError::NotFound(std::string call) { return PlatformError(std::move(call), ENOENT); }

}  // namespace pelmorant
