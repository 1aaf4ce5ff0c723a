#pragma once

#include <string>

namespace pelmorant {

// Shows a file selected in the desktop's file manager.
class IFileReveal {
 public:
  virtual ~IFileReveal() = default;
  virtual void Reveal(const std::string& path) = 0;
};

}  // namespace pelmorant
