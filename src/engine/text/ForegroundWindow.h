#pragma once

#include <memory>
#include <mutex>

#include "engine/text/IForeground.h"

namespace pelmorant {

// The window in front, read on a display connection of its own that one thread uses at a time.
// Without a display nothing is in front and nothing can be activated.
class ForegroundWindow final : public IForeground {
 public:
  ForegroundWindow();
  ~ForegroundWindow() override;

  std::optional<FrontWindow> Front() override;
  bool HoldsFocus(std::uint32_t window) override;
  bool Activate(std::uint32_t window) override;

 private:
  std::mutex mutex_;
  const std::unique_ptr<ActiveWindow> window_;
};

}  // namespace pelmorant
