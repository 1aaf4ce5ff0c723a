/*
 * Changes how pictures are shown: place and opacity on upper video tracks, and the swap of a
 * footage for a blurred copy. SetPlace and SetOpacity check their values and go through
 * ChangeUpper, which finds the segment and puts the changed one into a new project. For blurring,
 * BlurArea converts an area drawn on the frame into footage pixels, and ReplaceFootage later
 * points the pictures at the new footage. Both of these also accept pictures on the main track.
 */
#include "model/edit/TimelineUpper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/core/Rounding.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineEditing.h"

namespace pelmorant::Timeline {
namespace {

using TimelineEditing::Refused;

constexpr const char* kUpperNoPicture = "Only a picture Segment can have an area blurred.";

// `value` saturated into 32 bits (a NaN gives 0), for a computed pixel edge.
std::int32_t UpperEdge(double value) { return SaturatingCast<std::int32_t>(value); }

}  // namespace

Result<Project> ChangeUpper(const Project& project, std::string_view segmentId,
                            const std::function<Segment(Segment)>& change) {
  const Segment* segment = FindSegment(project, segmentId);
  if (!segment || !IsUpper(project, *segment)) {
    return Refused("Only a picture on an upper video Track has a place and an opacity.");
  }
  Segment placed = *segment;
  // The place in effect is written into the copy before the callback runs, so a change of opacity
  // alone also leaves the segment with an explicit place.
  placed.Place = PlaceOf(project, *segment);
  const Segment changed = change(std::move(placed));
  return Result<Project>::Success(
      TimelineEditing::WithSegmentList(project, TimelineEditing::Replaced(project.Segments, {&changed, 1})));
}

Result<Project> SetPlace(const Project& project, std::string_view segmentId, PixelRect rect) {
  if (rect.Width <= 0 || rect.Height <= 0) return Refused("A picture needs a width and a height.");
  const PixelSize frame = FrameSize(project);
  // The size is limited before the position, because the room left for X and Y depends on it. In a
  // 1920 wide frame, X 1800 with width 400 becomes X 1520. Each side is limited by itself, so an
  // oversized rectangle can change its shape.
  const std::int32_t width = std::min(rect.Width, frame.Width);
  const std::int32_t height = std::min(rect.Height, frame.Height);
  const PixelRect place{std::clamp(rect.X, 0, frame.Width - width), std::clamp(rect.Y, 0, frame.Height - height), width,
                        height};
  return ChangeUpper(project, segmentId, [&](Segment segment) {
    segment.Place = place;
    return segment;
  });
}

Result<Project> SetOpacity(const Project& project, std::string_view segmentId, double opacity) {
  // The negated range refuses a NaN as well.
  if (!(opacity >= 0.0 && opacity <= 1.0)) return Refused("Opacity goes from 0 to 100%.");
  return ChangeUpper(project, segmentId, [&](Segment segment) {
    segment.Opacity = opacity;
    return segment;
  });
}

Result<PixelRect> BlurArea(const Project& project, std::string_view segmentId, PixelRect area) {
  using Area = Result<PixelRect>;
  const auto picture = PictureOf(project, segmentId);
  if (!picture) return Area::Fail(kUpperNoPicture);
  const pelmorant::Footage& footage = picture->Footage;
  const bool upper = IsUpper(project, picture->Segment);
  const PixelSize frame = FrameSize(project);
  // A picture on an upper track fills its own place; one on the main track has the whole frame.
  const PixelRect box = upper ? PlaceOf(project, picture->Segment) : PixelRect{0, 0, frame.Width, frame.Height};
  // The smaller ratio lets the whole picture fit. Footage of 1440x1080 in a 1920x1080 frame gets
  // scale 1 and leaves 240 pixels free on either side.
  const double scale =
      std::min(static_cast<double>(box.Width) / footage.Width, static_cast<double>(box.Height) / footage.Height);
  const double shownWidth = footage.Width * scale;
  const double shownHeight = footage.Height * scale;
  // The conversion below uses one scale for both directions, which does not hold for a stretched
  // picture. A difference of up to one pixel is accepted.
  if (upper && (std::abs(shownWidth - box.Width) > 1 || std::abs(shownHeight - box.Height) > 1)) {
    return Area::Fail(
        "This picture has been stretched out of its own shape. Give it its shape back before blurring an area of it.");
  }
  const double ox = box.X + (box.Width - shownWidth) * 0.5;
  const double oy = box.Y + (box.Height - shownHeight) * 0.5;
  // Edges round outwards, so a footage pixel that is only partly covered is included. At scale 2
  // and offset 0, X 101 with width 50 gives 50.5 to 75.5 and so pixels 50 to 76.
  std::int32_t left = UpperEdge(std::floor((area.X - ox) / scale));
  std::int32_t top = UpperEdge(std::floor((area.Y - oy) / scale));
  // The tiny amount taken off keeps a floating-point excess just above a whole number from adding
  // another pixel. The cast to double comes before the addition, so X plus Width cannot overflow
  // 32 bits.
  std::int32_t right = UpperEdge(std::ceil((static_cast<double>(area.X) + area.Width - ox) / scale - 0.000000001));
  std::int32_t bottom = UpperEdge(std::ceil((static_cast<double>(area.Y) + area.Height - oy) / scale - 0.000000001));
  if (area.Width > 0 && area.Height > 0) {
    // Parts outside the picture are cut away. An area lying wholly beside it ends with left not
    // below right, or top not below bottom, and fails.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, footage.Width);
    bottom = std::min(bottom, footage.Height);
    if (left < right && top < bottom) return Area::Success(PixelRect{left, top, right - left, bottom - top});
  }
  return Area::Fail("That area is not on the Segment's picture.");
}

Result<Project> ReplaceFootage(const Project& project, std::string_view segmentId, const pelmorant::Footage& footage) {
  const auto picture = PictureOf(project, segmentId);
  if (!picture) return Refused(kUpperNoPicture);
  // The new footage is appended to the list, so its id must not be in use there yet.
  if (FindFootage(project, footage.Id)) return Refused("That Footage is already in this Project.");
  const pelmorant::Footage& old = picture->Footage;
  if (footage.Kind != FootageKind::Video || footage.Width != old.Width || footage.Height != old.Height) {
    return Refused("The blurred copy is not the size of the original.");
  }
  std::vector<Segment> segments = TimelineEditing::CopyOf(project.Segments);
  for (Segment& segment : segments) {
    const Track* track = FindTrack(project, segment.TrackId);
    // Segments on audio tracks keep the old footage, so their sound is not touched.
    if (segment.FootageId != old.Id || !track || track->Kind != TrackKind::Video) continue;
    std::optional<Segment> fitted = TimelineEditing::FittedTo(segment, footage.Length);
    // One segment that cannot be fitted refuses the whole replacement; the ones changed before it
    // exist only in the local copy.
    if (!fitted) return Refused("The blurred copy is shorter than the Segment.");
    segment = std::move(*fitted);
    segment.FootageId = footage.Id;
  }
  Project changed = project;
  std::vector<pelmorant::Footage> allFootage = TimelineEditing::CopyOf(project.Footage);
  // The old footage stays in the list, since audio segments may still refer to it.
  allFootage.push_back(footage);
  changed.Footage = TimelineEditing::NewList(std::move(allFootage));
  changed.Segments = TimelineEditing::NewList(std::move(segments));
  return Result<Project>::Success(std::move(changed));
}

}  // namespace pelmorant::Timeline
