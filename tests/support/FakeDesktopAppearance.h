#pragma once

#include <utility>

#include "platform/desktop/DesktopAppearance.h"

namespace pelmorant::testing {

// The desktop's look as a test sets it; a change calls the handler at once, as the portal's
// signal does on the UI thread.
class FakeDesktopAppearance final : public DesktopAppearance {
 public:
  DesktopLook Current() const override { return look_; }
  void SetChangeHandler(ChangeHandler handler) override { changed_ = std::move(handler); }

  void Change(DesktopLook look) {
    look_ = look;
    if (changed_) changed_();
  }
  bool HasHandler() const { return static_cast<bool>(changed_); }

 private:
  DesktopLook look_;
  ChangeHandler changed_;
};

}  // namespace pelmorant::testing
