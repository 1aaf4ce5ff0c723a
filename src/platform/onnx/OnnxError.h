#pragma once

#include <stdexcept>
#include <string>

namespace pelmorant {

// A failure of ONNX Runtime, with the runtime's own message and error code (0 when the runtime
// itself could not be loaded).
class OnnxError : public std::runtime_error {
 public:
  OnnxError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}

  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace pelmorant
