#include "engine/camera/FailureCode.h"

#include <fmt/format.h>

#include "platform/com/HResult.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {

std::uint32_t FailureCodeOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const PlatformError& e) {
    return static_cast<std::uint32_t>(e.Code());
  } catch (const ComError& e) {
    return static_cast<std::uint32_t>(e.Result());
  } catch (...) {
    return kUnspecifiedFailureCode;
  }
}

std::string FailureCodeText(std::uint32_t code, const std::string& message) {
  return fmt::format("0x{:08X} {}", code, message);
}

}  // namespace pelmorant
