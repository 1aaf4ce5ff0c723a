#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace pelmorant {

// The error code that failure texts print as "0x" and 8 upper-case hexadecimal digits: the
// system's error number of a failed system call (a V4L2 or other platform error), the result
// of a failed COM-style call, else E_FAIL.
std::uint32_t FailureCodeOf(const std::exception_ptr& error);

// E_FAIL: the code of a failure that no system call reported.
inline constexpr std::uint32_t kUnspecifiedFailureCode = 0x80004005;

// "0x" + the code as 8 upper-case hexadecimal digits + " " + the message.
std::string FailureCodeText(std::uint32_t code, const std::string& message);

}  // namespace pelmorant
