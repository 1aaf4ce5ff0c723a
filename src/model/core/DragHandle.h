#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// What the user drags of a box on screen (a photo's crop, an overlay on the preview): the box itself
// or one of its corners.
enum class DragHandle : std::int32_t { Move = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

template <>
struct EnumMembers<DragHandle> {
  static constexpr std::pair<DragHandle, std::string_view> All[] = {{DragHandle::Move, "Move"},
                                                                    {DragHandle::TopLeft, "TopLeft"},
                                                                    {DragHandle::TopRight, "TopRight"},
                                                                    {DragHandle::BottomLeft, "BottomLeft"},
                                                                    {DragHandle::BottomRight, "BottomRight"}};
};

}  // namespace pelmorant
