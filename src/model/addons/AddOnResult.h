#pragma once

#include <stdexcept>

namespace pelmorant {

// How a request for add-ons ended.
enum class AddOnResult {
  Installed = 0,
  Cancelled = 1,
  Failed = 2,
};

// A failure of an add-on download or install whose message is a whole sentence for the user,
// shown as it stands.
class AddOnException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pelmorant
