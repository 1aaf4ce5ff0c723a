#pragma once

#include <memory>

#include "model/photo/PhotoState.h"

namespace pelmorant::testing {

// A copy of the state with another frame.
inline PhotoStatePtr WithFrame(const PhotoStatePtr& state, PhotoFrame frame) {
  auto framed = std::make_shared<PhotoState>(*state);
  framed->Frame = frame;
  return framed;
}

}  // namespace pelmorant::testing
