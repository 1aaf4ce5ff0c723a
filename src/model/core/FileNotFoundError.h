#pragma once

#include <stdexcept>

namespace pelmorant {

// A file the operation needs does not exist; the message names it for the user.
class FileNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pelmorant
