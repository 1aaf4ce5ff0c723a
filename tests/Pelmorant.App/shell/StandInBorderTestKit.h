#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/CaptureExclusion.h"

namespace pelmorant::testing {

// An exclusion that keeps every window out of shares (or refuses every one), and lists the
// windows it was asked about.
class FakeCaptureExclusion final : public CaptureExclusion {
 public:
  explicit FakeCaptureExclusion(bool works = true) : works_(works) {}
  bool Exclude(std::uintptr_t windowId) override {
    asked.push_back(windowId);
    return works_;
  }
  std::vector<std::uintptr_t> asked;

 private:
  const bool works_;
};

}  // namespace pelmorant::testing
