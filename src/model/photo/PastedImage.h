#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/photo/PastedPose.h"
#include "model/photo/PhotoMark.h"
#include "model/photo/PhotoPixels.h"
#include "model/photo/PhotoPoint.h"
#include "platform/core/Guid.h"

namespace pelmorant {

// One layer above the base picture: a pasted picture, or a mark with its rendered drawing. The
// placement is in source pixels, so the layer follows every turn, flip and straightening.
struct PastedImage {
  // Unique within a state, kept through every edit of the layer.
  Guid Id;
  // The layer's picture; for a mark, its drawing.
  PhotoPixels Pixels;
  PastedPose Placement;
  // Mark layers only: the mark's editable description.
  std::optional<PhotoMark> Mark;
  // Mark layers only: the point inside Pixels (layer pixels) pinned to the picture.
  std::optional<PhotoPoint> MarkAnchor;
  // Mark layers only: the source point where the anchor was last pinned, kept exactly so that
  // redrawing does not creep by rounding; cleared when the layer is moved or placed.
  std::optional<PhotoPoint> MarkPoint;

  // A point in layer pixels as a point in the placement's space, and back.
  PhotoPoint FromLocal(double x, double y) const;
  PhotoPoint ToLocal(double x, double y) const;

  static constexpr std::string_view kRecordName = "PastedImage";
  static constexpr std::string_view kMemberNames[] = {"Id", "Pixels", "Placement", "Mark", "MarkAnchor", "MarkPoint"};
  auto Members() const { return std::tie(Id, Pixels, Placement, Mark, MarkAnchor, MarkPoint); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PastedImage& a, const PastedImage& b) { return RecordEquals(a, b); }
};

// Where the layer-pixel point (x, y) lies from the centre of `placement`, for a picture of
// pixelWidth x pixelHeight: FromLocal is the placement's centre plus this.
PhotoPoint OffsetFromCentre(const PastedPose& placement, double pixelWidth, double pixelHeight, double x, double y);

}  // namespace pelmorant
