#pragma once

#include <span>

namespace pelmorant {

// Separates the person from the background: turns the model's picture of a frame (122,880
// floats: planar red, green, blue at 256x160, each -1..1) into a 256x160 person mask (40,960
// floats, 0 background .. 1 person). One thread at a time; destroying it releases the model.
class ISegmenter {
 public:
  virtual ~ISegmenter() = default;

  // `mask` must have room for 40,960 values.
  virtual void Segment(std::span<const float> input, std::span<float> mask) = 0;
};

}  // namespace pelmorant
