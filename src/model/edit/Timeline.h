#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/edit/Project.h"

namespace pelmorant {

// A picture segment with the footage it shows.
struct SegmentPicture {
  pelmorant::Segment Segment;
  pelmorant::Footage Footage;
};

// The read-only queries over a project: pure functions that never fail. Absent lists read as
// empty ones.
namespace Timeline {

// The tracks of that kind, in list order.
std::vector<Track> TracksOf(const Project& project, TrackKind kind);
// The segments on that track sorted by Start; equal starts keep their list order.
std::vector<Segment> SegmentsOn(const Project& project, std::string_view trackId);
// The largest End of all segments; zero when there are none.
TimeSpan Length(const Project& project);
// The largest End on that track; zero when it is empty.
TimeSpan EndOf(const Project& project, std::string_view trackId);
// True when no segment on that track but the ignored ones overlaps start .. start + length
// (a segment that only touches the span is no overlap).
bool IsFree(const Project& project, std::string_view trackId, TimeSpan start, TimeSpan length,
            std::span<const std::string> ignore = {});
// The first link that holds the segment, or none.
std::optional<pelmorant::Link> LinkOf(const Project& project, std::string_view segmentId);
// The segment's link group: its link's ids, or the id alone.
std::vector<std::string> WithLink(const Project& project, std::string_view segmentId);
// The given ids that name segments, each once, in the project's segment order.
std::vector<std::string> Known(const Project& project, std::span<const std::string> ids);
// How many segments use that footage.
std::size_t SegmentsUsing(const Project& project, std::string_view footageId);
// True when the segment lies on a video track after the first one.
bool IsUpper(const Project& project, const Segment& segment);
// The output frame: the first picture on the main track fitted for encoding, else 1280 x 720.
PixelSize FrameSize(const Project& project);
// Where a picture on an upper track starts: a quarter of the frame in the bottom-right corner,
// keeping the footage's shape when it has a picture.
PixelRect DefaultPlace(PixelSize frame, const pelmorant::Footage* footage);
// The segment's place, or its default place.
PixelRect PlaceOf(const Project& project, const Segment& segment);
// The segment and its footage when the segment exists, lies on a video track and shows footage
// with a picture; else none.
std::optional<SegmentPicture> PictureOf(const Project& project, std::string_view segmentId);
// The volume made safe: NaN counts as 1, and it is held within 0 .. 2.
double VolumeOf(const Segment& segment);
// The volume at which the segment is heard: 0 on a muted track or when any segment of its link
// group lies on a muted video track.
double HeardVolume(const Project& project, const Segment& segment);
// True when some audio track has a segment.
bool HasSound(const Project& project);

// Lookups by id (null when there is none) and the lists as spans (empty when absent).
const pelmorant::Footage* FindFootage(const Project& project, std::string_view footageId);
const Track* FindTrack(const Project& project, std::string_view trackId);
const Segment* FindSegment(const Project& project, std::string_view segmentId);
// The main track: the first video track; null without one.
const Track* MainTrack(const Project& project);

template <typename T>
std::span<const T> Items(const ProjectList<T>& list) {
  return list ? std::span<const T>(*list) : std::span<const T>();
}

}  // namespace Timeline

}  // namespace pelmorant
