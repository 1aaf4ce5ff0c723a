/*
 * Puts footage on the timeline as new segments and moves existing segments together with their
 * link groups. PlaceAtEnd and PlaceAt both check the footage through Placeable, settle a track and
 * a start, and hand over to Place, which builds the new track, segment and link lists. Move checks
 * the tracks, lets Moved work out the shifted group and then tests it for overlaps. The project
 * passed in stays as it is: lists are copied, edited and put into a copy of the project, and a
 * refusal carries a text instead.
 */
#include "model/edit/TimelinePlacing.h"

#include <algorithm>
#include <filesystem>

#include "model/edit/ProjectFiles.h"
#include "model/edit/TimelineEditing.h"

namespace pelmorant::Timeline {
namespace {

using TimelineEditing::NewList;
using TimelineEditing::Refused;

// The segment spans the whole footage under a fresh id. Fields not set here, such as InPoint and
// Place, keep their defaults.
Segment PlacingNewSegment(const pelmorant::Footage& footage, const std::string& trackId, TimeSpan start) {
  Segment segment;
  segment.Id = ProjectFiles::NewId();
  segment.FootageId = footage.Id;
  segment.TrackId = trackId;
  segment.Start = start;
  segment.Length = footage.Length;
  return segment;
}

// The first audio track on which the span is free, or none.
std::optional<std::string> PlacingFreeAudioTrack(const Project& project, TimeSpan start, TimeSpan length) {
  // List order decides between several free tracks, and Muted plays no part.
  for (const Track& track : Items(project.Tracks)) {
    if (track.Kind == TrackKind::Audio && IsFree(project, track.Id, start, length)) return track.Id;
  }
  return std::nullopt;
}

}  // namespace

Result<pelmorant::Footage> Placeable(const Project& project, std::string_view footageId, bool fileMissing) {
  using Checked = Result<pelmorant::Footage>;
  const pelmorant::Footage* footage = FindFootage(project, footageId);
  if (!footage) return Checked::Fail("That Footage is not in this Project.");
  const std::string fileName = std::filesystem::path(footage->Path).filename().string();
  if (fileMissing) return Checked::Fail(fileName + " is missing. Locate it before placing it.");
  // Later steps rely on a length above zero, PlaceAt for instance when it works out the latest
  // start.
  if (footage->Length <= TimeSpan::zero()) return Checked::Fail(fileName + " has no length to place.");
  return Checked::Success(*footage);
}

Result<Project> PlaceAtEnd(const Project& project, std::string_view footageId, bool fileMissing) {
  const Result<pelmorant::Footage> footage = Placeable(project, footageId, fileMissing);
  if (!footage.Ok()) return Refused(*footage.Error());
  // With no main track, Place gets no track and a start of zero. For footage with sound only, the
  // main track just supplies the start: exact is false, so Place looks for an audio track that is
  // free there.
  const Track* main = MainTrack(project);
  return Place(project, footage.Value(), main ? std::optional<std::string>(main->Id) : std::nullopt,
               main ? EndOf(project, main->Id) : TimeSpan::zero(), false);
}

Result<Project> PlaceAt(const Project& project, std::string_view footageId, bool fileMissing,
                        const std::optional<std::string>& trackId, TimeSpan start) {
  const Result<pelmorant::Footage> footage = Placeable(project, footageId, fileMissing);
  if (!footage.Ok()) return Refused(*footage.Error());
  const bool sound = footage.Value().Kind == FootageKind::Sound;
  if (trackId) {
    const Track* track = FindTrack(project, *trackId);
    if (!track) return Refused("That Track is not in this Project.");
    // True for both mismatches: sound on a track that is not audio, and footage with a picture on
    // an audio track.
    if ((track->Kind == TrackKind::Audio) != sound) {
      return Refused(sound ? "Sound goes on an audio Track." : "Video goes on a video Track.");
    }
  }
  // Held so that the footage still ends within the largest time.
  const TimeSpan latest = TimeSpan::max() - footage.Value().Length;
  // Placeable has ensured a length above zero, so the subtraction cannot overflow; the upper bound
  // is also never below zero, which std::clamp requires. A drop at -3 s lands at 0.
  return Place(project, footage.Value(), trackId, std::clamp(start, TimeSpan::zero(), latest), true);
}

Result<Project> Place(const Project& project, const pelmorant::Footage& footage,
                      const std::optional<std::string>& trackId, TimeSpan start, bool exact) {
  std::vector<Track> tracks = TimelineEditing::CopyOf(project.Tracks);
  std::vector<Segment> segments = TimelineEditing::CopyOf(project.Segments);
  std::vector<pelmorant::Link> links = TimelineEditing::CopyOf(project.Links);
  // PlaceAt has already limited its start, but PlaceAtEnd passes the end of the track as it is, so
  // the sum can still overflow here.
  if (!CheckedTimeSum(start, footage.Length)) return Refused("That would reach past the end of the timeline.");
  if (trackId && exact && !IsFree(project, *trackId, start, footage.Length)) {
    return Refused("That would overlap another Segment.");
  }
  std::optional<std::string> pictureId;
  if (footage.Kind == FootageKind::Video) {
    std::string pictureTrack;
    if (trackId) {
      pictureTrack = *trackId;
    } else {
      // The new track goes behind the last video track, or to the front when there is none. With
      // video, audio, video, audio it lands at index 3, before the last audio track.
      auto after = tracks.begin();
      for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        if (it->Kind == TrackKind::Video) after = it + 1;
      }
      // The insert invalidates the iterators held so far, so the id is read through the one it
      // returns.
      pictureTrack = tracks.insert(after, Track{ProjectFiles::NewId(), TrackKind::Video, false})->Id;
    }
    // Searched after the insert, so a track just created counts as the main one when it is the
    // first video track. Its picture then gets no explicit Place; a picture on another video track
    // gets the default one.
    const auto main =
        std::find_if(tracks.begin(), tracks.end(), [](const Track& t) { return t.Kind == TrackKind::Video; });
    Segment picture = PlacingNewSegment(footage, pictureTrack, start);
    if (main == tracks.end() || main->Id != pictureTrack) picture.Place = DefaultPlace(FrameSize(project), &footage);
    pictureId = picture.Id;
    segments.push_back(std::move(picture));
  }
  if (footage.HasSound) {
    // Footage with sound only, placed exactly, stays on the given track, and without one it gets a
    // new audio track even if another is free. The sound of a video takes the first free audio
    // track, whichever track the picture was dropped on.
    std::optional<std::string> soundTrack =
        exact && !pictureId ? trackId : PlacingFreeAudioTrack(project, start, footage.Length);
    if (!soundTrack) {
      tracks.push_back(Track{ProjectFiles::NewId(), TrackKind::Audio, false});
      soundTrack = tracks.back().Id;
    }
    Segment sound = PlacingNewSegment(footage, *soundTrack, start);
    // The link needs both ids, so it is made before the sound segment is moved into the list.
    if (pictureId) links.push_back(pelmorant::Link{NewList(std::vector<std::string>{*pictureId, sound.Id})});
    segments.push_back(std::move(sound));
  }
  Project changed = project;
  changed.Tracks = NewList(std::move(tracks));
  changed.Segments = NewList(std::move(segments));
  changed.Links = NewList(std::move(links));
  return Result<Project>::Success(std::move(changed));
}

std::vector<Segment> Moved(const Project& project, std::string_view segmentId, std::string_view trackId,
                           TimeSpan start) {
  const Segment* segment = FindSegment(project, segmentId);
  if (!segment) return {};
  std::vector<Segment> group = TimelineEditing::LinkGroupOf(project, segmentId);
  // The group's outer bounds limit the one shift that all members share, which keeps their
  // distances. With members at 2 s and 5 s, dragging the second to 1 s asks for -4 s but gets -2
  // s, so they land at 0 s and 3 s.
  TimeSpan earliest = TimeSpan::max();
  TimeSpan latestEnd = TimeSpan::min();
  for (const Segment& member : group) {
    earliest = std::min(earliest, member.Start);
    latestEnd = std::max(latestEnd, member.End());
  }
  // Never before zero, and never so late that an end passes the largest time.
  const TimeSpan shift = std::min(std::max(SaturatingTimeDifference(start, segment->Start), -earliest),
                                  std::max(SaturatingTimeDifference(TimeSpan::max(), latestEnd), TimeSpan::zero()));
  for (Segment& member : group) {
    member.Start = SaturatingTimeSum(member.Start, shift);
    // Linked partners move in time only and keep their own tracks.
    if (member.Id == segmentId) member.TrackId = std::string(trackId);
  }
  return group;
}

Result<Project> Move(const Project& project, std::string_view segmentId, std::string_view trackId, TimeSpan start) {
  const Segment* segment = FindSegment(project, segmentId);
  if (!segment) return Refused("That Segment is not in this Project.");
  const Track* target = FindTrack(project, trackId);
  if (!target) return Refused("That Track is not in this Project.");
  const Track* current = FindTrack(project, segment->TrackId);
  // When the segment's present track cannot be found there is no kind to compare, and the move
  // goes on.
  if (current && current->Kind != target->Kind) {
    return Refused(current->Kind == TrackKind::Audio ? "Sound goes on an audio Track."
                                                     : "Pictures go on a video Track.");
  }
  const std::vector<Segment> moved = Moved(project, segmentId, trackId, start);
  // The overlap test runs on the list with the moved group already in it, so members are compared
  // at their new positions and not with where they used to lie.
  std::vector<Segment> segments = TimelineEditing::Replaced(project.Segments, moved);
  for (const Segment& member : moved) {
    for (const Segment& other : segments) {
      // Both comparisons are strict, so segments may touch: one ending at 4 s and another starting
      // at 4 s do not overlap.
      if (other.Id != member.Id && other.TrackId == member.TrackId && other.Start < member.End() &&
          member.Start < other.End()) {
        return Refused("That would overlap another Segment.");
      }
    }
  }
  return Result<Project>::Success(TimelineEditing::WithSegmentList(project, std::move(segments)));
}

}  // namespace pelmorant::Timeline
