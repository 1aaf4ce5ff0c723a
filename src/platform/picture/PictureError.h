#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

namespace pelmorant {

// A picture file whose contents cannot be decoded (damaged, not of its format, or too big to
// read). The message says why in words a user can read; the code is an errno value that
// classes the failure: EBADMSG for damaged or foreign contents, EFBIG for a picture over the
// codec's pixel cap.
class PictureError : public std::runtime_error {
 public:
  explicit PictureError(const std::string& message, int code = EBADMSG)
      : std::runtime_error(message), code_(code) {}

  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace pelmorant
