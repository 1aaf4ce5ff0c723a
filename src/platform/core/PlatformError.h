#pragma once

#include <stdexcept>
#include <string>

namespace pelmorant {

// A failed operating-system call: names the call and carries the OS error code (errno).
class PlatformError : public std::runtime_error {
 public:
  PlatformError(std::string call, int code);
  PlatformError(std::string call, int code, const std::string& detail);

  const std::string& Call() const { return call_; }
  int Code() const { return code_; }

  // Throws PlatformError for `call` with the current errno.
  [[noreturn]] static void ThrowLast(std::string call);

  // The error of a `call` that found no object of the name it was given.
  static PlatformError NotFound(std::string call);

 private:
  std::string call_;
  int code_;
};

// The system's message text for an errno value.
std::string SystemMessage(int code);

}  // namespace pelmorant
