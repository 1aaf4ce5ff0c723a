#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/photo/PhotoMark.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// A mark drawn into a picture of its own (straight BGRA), with the anchor: the point inside it,
// in pixels, that the photo state pins to the picture (a badge's centre, a callout's bubble
// centre, a drawn mark's first point).
struct MarkDrawing {
  PhotoPixels Pixels;
  double AnchorX = 0;
  double AnchorY = 0;

  static constexpr std::string_view kRecordName = "MarkDrawing";
  static constexpr std::string_view kMemberNames[] = {"Pixels", "AnchorX", "AnchorY"};
  auto Members() const { return std::tie(Pixels, AnchorX, AnchorY); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const MarkDrawing& a, const MarkDrawing& b) { return RecordEquals(a, b); }
};

// Draws marks: the mark painter implements it. Failures are thrown.
class IPhotoMarkRenderer {
 public:
  virtual ~IPhotoMarkRenderer() = default;
  virtual MarkDrawing Render(const PhotoMark& mark) = 0;
};

}  // namespace pelmorant
