#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// A text typed on a Screen Ink window. Only ScreenInk changes it, except for the size its
// renderer measured; others hold it by pointer.
class InkText {
 public:
  // The typed text in UTF-8; a line break is a line feed.
  const std::string& Text() const { return text_; }
  InkColor Color() const { return color_; }
  // Font size in surface pixels.
  float Size() const { return size_; }
  // Top-left corner, in surface pixels.
  InkPoint At() const { return at_; }
  // (width, height) the renderer measured when it last laid the text out; absent until then.
  const std::optional<std::pair<float, float>>& Measured() const { return measured_; }

  // The renderer's layout: kept at least half the size wide and the size high, so that an empty
  // or thin text can still be found and moved.
  void SetMeasured(float laidOutWidth, float laidOutHeight) {
    measured_ = std::pair{std::max(laidOutWidth, size_ / 2), std::max(laidOutHeight, size_)};
  }

 private:
  friend class ScreenInk;
  InkText(InkPoint at, InkColor color, float size) : color_(color), size_(size), at_(at) {}

  std::string text_;
  InkColor color_;
  float size_;
  InkPoint at_;
  std::optional<std::pair<float, float>> measured_;
};

}  // namespace pelmorant
