#include "platform/desktop/CaptureExclusion.h"

namespace pelmorant {
namespace {

// X11 lets any client read any window's pixels: nothing keeps a window out of a share.
class X11CaptureExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return false; }
};

}  // namespace

std::shared_ptr<CaptureExclusion> CreateCaptureExclusion() { return std::make_shared<X11CaptureExclusion>(); }

}  // namespace pelmorant
