#pragma once

#include <cstdint>

#include "model/core/PixelRect.h"

namespace pelmorant {

class BindMemberList;

// The selected overlay's rectangle as the window binds it, in output pixels; never changes.
struct OverlayRectItem {
  PixelRect Rect;

  std::int32_t X() const { return Rect.X; }
  std::int32_t Y() const { return Rect.Y; }
  std::int32_t Width() const { return Rect.Width; }
  std::int32_t Height() const { return Rect.Height; }

  static const BindMemberList& BindableMembers();
};

}  // namespace pelmorant
