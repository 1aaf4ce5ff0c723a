/*
 * Answers questions about a project by scanning its lists on each call, without changing or
 * caching anything. Id lookups lead from a segment to its track and footage, and larger queries
 * build on them: the frame size comes from the main track's segments, a default place from the
 * frame size, the heard volume from the link group's tracks. The Find functions and MainTrack
 * return pointers into the project's own lists, good only while those lists live.
 */
#include "model/edit/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/core/Rounding.h"
#include "model/screen/ScreenRecordingSize.h"

namespace pelmorant::Timeline {
namespace {

constexpr PixelSize kTimelineFallbackFrame{1280, 720};

// An int64 result held within 32 bits.
std::int32_t TimelineClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

template <typename T>
const T* TimelineFindById(const ProjectList<T>& list, std::string_view id) {
  // With duplicate ids the first item in the list wins.
  for (const T& item : Items(list)) {
    if (item.Id == id) return &item;
  }
  return nullptr;
}

}  // namespace

const Footage* FindFootage(const Project& project, std::string_view footageId) {
  return TimelineFindById(project.Footage, footageId);
}

const Track* FindTrack(const Project& project, std::string_view trackId) {
  return TimelineFindById(project.Tracks, trackId);
}

const Segment* FindSegment(const Project& project, std::string_view segmentId) {
  return TimelineFindById(project.Segments, segmentId);
}

const Track* MainTrack(const Project& project) {
  for (const Track& track : Items(project.Tracks)) {
    if (track.Kind == TrackKind::Video) return &track;
  }
  return nullptr;
}

std::vector<Track> TracksOf(const Project& project, TrackKind kind) {
  std::vector<Track> tracks;
  for (const Track& track : Items(project.Tracks)) {
    if (track.Kind == kind) tracks.push_back(track);
  }
  return tracks;
}

std::vector<Segment> SegmentsOn(const Project& project, std::string_view trackId) {
  std::vector<Segment> segments;
  for (const Segment& segment : Items(project.Segments)) {
    if (segment.TrackId == trackId) segments.push_back(segment);
  }
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.Start < b.Start; });
  return segments;
}

TimeSpan Length(const Project& project) {
  // Seeded from the first segment rather than from zero, so the fallback to zero applies only when
  // there are no segments.
  std::optional<TimeSpan> longest;
  for (const Segment& segment : Items(project.Segments))
    longest = std::max(longest.value_or(segment.End()), segment.End());
  return longest.value_or(TimeSpan::zero());
}

TimeSpan EndOf(const Project& project, std::string_view trackId) {
  std::optional<TimeSpan> last;
  for (const Segment& segment : Items(project.Segments)) {
    if (segment.TrackId == trackId) last = std::max(last.value_or(segment.End()), segment.End());
  }
  return last.value_or(TimeSpan::zero());
}

bool IsFree(const Project& project, std::string_view trackId, TimeSpan start, TimeSpan length,
            std::span<const std::string> ignore) {
  // Saturating keeps a huge length from wrapping to an end before the start, which would make an
  // occupied span look free.
  const TimeSpan end = SaturatingTimeSum(start, length);
  for (const Segment& segment : Items(project.Segments)) {
    if (segment.TrackId != trackId || std::find(ignore.begin(), ignore.end(), segment.Id) != ignore.end()) continue;
    // Strict comparisons let neighbours touch: a segment at 0..10 leaves 10..15 free but blocks
    // 9..15. It also blocks a zero length strictly inside it, such as 5..5.
    if (segment.Start < end && start < segment.End()) return false;
  }
  return true;
}

std::optional<pelmorant::Link> LinkOf(const Project& project, std::string_view segmentId) {
  for (const pelmorant::Link& link : Items(project.Links)) {
    const auto ids = Items(link.Segments);
    if (std::find(ids.begin(), ids.end(), segmentId) != ids.end()) return link;
  }
  return std::nullopt;
}

std::vector<std::string> WithLink(const Project& project, std::string_view segmentId) {
  if (const auto link = LinkOf(project, segmentId)) {
    // These ids are not checked against the segment list, so callers must allow for one that names
    // no segment.
    const auto ids = Items(link->Segments);
    return {ids.begin(), ids.end()};
  }
  return {std::string(segmentId)};
}

std::vector<std::string> Known(const Project& project, std::span<const std::string> ids) {
  std::vector<std::string> known;
  // Walking the segments rather than the ids gives project order and drops unknown ids.
  for (const Segment& segment : Items(project.Segments)) {
    const bool asked = std::find(ids.begin(), ids.end(), segment.Id) != ids.end();
    if (asked && std::find(known.begin(), known.end(), segment.Id) == known.end()) known.push_back(segment.Id);
  }
  return known;
}

std::size_t SegmentsUsing(const Project& project, std::string_view footageId) {
  const auto segments = Items(project.Segments);
  return static_cast<std::size_t>(std::count_if(
      segments.begin(), segments.end(), [&](const Segment& segment) { return segment.FootageId == footageId; }));
}

bool IsUpper(const Project& project, const Segment& segment) {
  const Track* track = FindTrack(project, segment.TrackId);
  // Both pointers lead into the same track list, so comparing addresses is enough to tell the main
  // track from the others.
  return track && track->Kind == TrackKind::Video && track != MainTrack(project);
}

PixelSize FrameSize(const Project& project) {
  const Track* main = MainTrack(project);
  if (!main) return kTimelineFallbackFrame;
  for (const Segment& segment : SegmentsOn(project, main->Id)) {
    const Footage* footage = FindFootage(project, segment.FootageId);
    if (!footage || footage->Width <= 0) continue;
    const Result<PixelSize> fitted = ScreenRecordingSize::Fit(footage->Width, footage->Height);
    // The earliest segment whose footage has a width settles the result: if Fit fails on it, the
    // fallback is used and later segments are not tried.
    return fitted.Ok() ? fitted.Value() : kTimelineFallbackFrame;
  }
  return kTimelineFallbackFrame;
}

PixelRect DefaultPlace(PixelSize frame, const Footage* footage) {
  const std::int32_t boxWidth = frame.Width / 4;
  const std::int32_t boxHeight = frame.Height / 4;
  std::int32_t width = boxWidth;
  std::int32_t height = boxHeight;
  if (footage && footage->Width > 0 && footage->Height > 0) {
    // The smaller ratio makes both sides fit the box. In a 1280 x 720 frame the box is 320 x 180,
    // so 1000 x 1000 footage gets min(0.32, 0.18) = 0.18 and becomes 180 x 180. Without the casts,
    // integer division would give 0 for footage larger than the box.
    const double scale =
        std::min(static_cast<double>(boxWidth) / footage->Width, static_cast<double>(boxHeight) / footage->Height);
    width = SaturatingCast<std::int32_t>(RoundHalfEven(scale * footage->Width));
    height = SaturatingCast<std::int32_t>(RoundHalfEven(scale * footage->Height));
  }
  // The height sets the margin for both directions: 720 gives 12, which puts a 180 x 180 picture
  // at 1088, 528 in a 1280 x 720 frame. Widening to 64 bits keeps the subtraction from overflowing
  // before the clamp.
  const std::int32_t margin = frame.Height / 60;
  return PixelRect{TimelineClampToInt32(std::int64_t{frame.Width} - width - margin),
                   TimelineClampToInt32(std::int64_t{frame.Height} - height - margin), width, height};
}

PixelRect PlaceOf(const Project& project, const Segment& segment) {
  if (segment.Place) return *segment.Place;
  // The default is worked out on each call and not stored, so it follows the frame size when the
  // main track's first picture changes.
  return DefaultPlace(FrameSize(project), FindFootage(project, segment.FootageId));
}

std::optional<SegmentPicture> PictureOf(const Project& project, std::string_view segmentId) {
  const Segment* segment = FindSegment(project, segmentId);
  if (!segment) return std::nullopt;
  const Track* track = FindTrack(project, segment->TrackId);
  if (!track || track->Kind != TrackKind::Video) return std::nullopt;
  const Footage* footage = FindFootage(project, segment->FootageId);
  if (!footage || footage->Kind != FootageKind::Video || footage->Width <= 0 || footage->Height <= 0) {
    return std::nullopt;
  }
  return SegmentPicture{*segment, *footage};
}

double VolumeOf(const Segment& segment) {
  // NaN has to go first, because std::clamp relies on an ordering that NaN does not have.
  if (std::isnan(segment.Volume)) return 1.0;
  return std::clamp(segment.Volume, 0.0, 2.0);
}

double HeardVolume(const Project& project, const Segment& segment) {
  const Track* own = FindTrack(project, segment.TrackId);
  if (own && own->Muted) return 0.0;
  // A muted video track also silences linked segments on other tracks, such as the sound that
  // belongs to a picture. A muted audio track silences only its own segments, hence the test of
  // the kind here.
  for (const std::string& id : WithLink(project, segment.Id)) {
    const Segment* member = FindSegment(project, id);
    const Track* track = member ? FindTrack(project, member->TrackId) : nullptr;
    if (track && track->Kind == TrackKind::Video && track->Muted) return 0.0;
  }
  return VolumeOf(segment);
}

bool HasSound(const Project& project) {
  for (const Segment& segment : Items(project.Segments)) {
    // Only the kind of track counts: a muted segment on an audio track is still sound.
    const Track* track = FindTrack(project, segment.TrackId);
    if (track && track->Kind == TrackKind::Audio) return true;
  }
  return false;
}

}  // namespace pelmorant::Timeline
