#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/core/ValueRecord.h"

namespace pelmorant {

class BindMemberList;

// The one selected segment that has a place over the picture.
struct EditOverlayItem {
  std::string SegmentId;
  // Its rectangle on the output frame, in frame pixels.
  PixelRect Place;
  double OpacityPercent = 100.0;
  // The output frame size the place refers to.
  PixelSize Frame;

  // The place's sides as numbers, for binding.
  double X() const { return Place.X; }
  double Y() const { return Place.Y; }
  double Width() const { return Place.Width; }
  double Height() const { return Place.Height; }

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "EditOverlayItem";
  static constexpr std::string_view kMemberNames[] = {"SegmentId", "Place", "OpacityPercent", "Frame"};
  auto Members() const { return std::tie(SegmentId, Place, OpacityPercent, Frame); }
  static constexpr std::string_view kComputedNames[] = {"X", "Y", "Width", "Height"};
  auto Computed() const { return std::make_tuple(X(), Y(), Width(), Height()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditOverlayItem& a, const EditOverlayItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
