/*
 * Finds the times when sound lies on unmuted audio tracks but none of it is audible, cuts and
 * marks the segments there, and on request deletes the marked ones and pulls the rest forward.
 * MarkSilences gathers the heard segments, has their quiet stretches worked out in timeline time
 * and splits the project at the edges. The Silence flag on the segments carries the result over to
 * DeleteSilences, which works out the gaps afresh from the segments as they are then.
 */
#include "model/edit/TimelineSilences.h"

#include "model/edit/TimeRanges.h"
#include "model/edit/TimelineCutting.h"
#include "model/edit/TimelineEditing.h"
#include "model/edit/TimelineLinks.h"

namespace pelmorant::Timeline {
namespace {

TimeRange SilencesSpanOf(const Segment& segment) { return TimeRange{segment.Start, segment.End()}; }

// Edges count as inside, so a segment cut exactly at the edges of a stretch matches, while one
// that sticks out on either side does not.
bool SilencesWithin(const Segment& segment, const TimeRange& range) {
  return segment.Start >= range.Start && segment.End() <= range.End;
}

// The quiet stretches of the heard sound segments that last long enough to mark.
std::vector<TimeRange> SilencesQuietStretches(const std::vector<Segment>& heard,
                                              const std::map<std::string, std::vector<TimeRange>>& silences) {
  // Taking the audible parts of every segment away from all the spans leaves the time in which
  // each segment present is quiet. Two segments over 0 to 10 s, quiet at 4 to 8 s and at 5 to 9 s,
  // leave 5 to 8 s.
  std::vector<TimeRange> spans;
  std::vector<TimeRange> audible;
  for (const Segment& segment : heard) {
    const TimeRange span = SilencesSpanOf(segment);
    spans.push_back(span);
    std::vector<TimeRange> quiet;
    // Footage without an entry has no known silences, so its whole span counts as audible.
    if (const auto found = silences.find(segment.FootageId); found != silences.end()) {
      // A footage time t lies at Start + t - InPoint on the timeline.
      const TimeSpan offset = SaturatingTimeDifference(segment.Start, segment.InPoint);
      // With Start 10 s and InPoint 3 s, a silence at 5 to 6 s in the footage lies at 12 to 13 s.
      // Silences outside the used part miss the span and drop out in Subtract.
      for (const TimeRange& silence : found->second) {
        quiet.push_back(TimeRange{SaturatingTimeSum(offset, silence.Start), SaturatingTimeSum(offset, silence.End)});
      }
    }
    for (const TimeRange& part : Subtract({&span, 1}, quiet)) audible.push_back(part);
  }
  std::vector<TimeRange> kept;
  for (const TimeRange& stretch : Subtract(spans, audible)) {
    // Measured after all segments are combined: a long silence in one can shrink below the limit
    // when another is heard during part of it.
    if (stretch.End - stretch.Start >= kShortestMarkedSilence) kept.push_back(stretch);
  }
  return kept;
}

}  // namespace

Result<Project> MarkSilences(const Project& project, const std::map<std::string, std::vector<TimeRange>>& silences) {
  std::vector<Segment> heard;
  for (const Segment& segment : Items(project.Segments)) {
    const Track* track = FindTrack(project, segment.TrackId);
    if (track && track->Kind == TrackKind::Audio && !track->Muted) heard.push_back(segment);
  }
  if (heard.empty()) return TimelineEditing::Refused("There is no sound on the timeline to look for silences in.");
  const std::vector<TimeRange> stretches = SilencesQuietStretches(heard, silences);
  if (stretches.empty()) return TimelineEditing::Refused("No silences were found.");
  Project cut = project;
  // Each split builds on the one before. An edge at which Split fails leaves the project as it was
  // and does not stop the marking.
  for (const TimeRange& stretch : stretches) {
    for (const TimeSpan edge : {stretch.Start, stretch.End}) {
      if (Result<Project> split = Split(cut, edge); split.Ok()) cut = std::move(split).Value();
    }
  }
  std::vector<Segment> segments = TimelineEditing::CopyOf(cut.Segments);
  // Segments on every track are tested, video and muted ones included. Marks from earlier runs are
  // kept, as the flag is only ever set here.
  for (Segment& segment : segments) {
    const bool inside = std::any_of(stretches.begin(), stretches.end(),
                                    [&](const TimeRange& stretch) { return SilencesWithin(segment, stretch); });
    if (inside) segment.Silence = true;
  }
  cut.Segments = TimelineEditing::NewList(std::move(segments));
  return Result<Project>::Success(std::move(cut));
}

Result<Project> DeleteSilences(const Project& project) {
  std::vector<TimeRange> marked;
  std::vector<TimeRange> unmarked;
  for (const Segment& segment : Items(project.Segments))
    (segment.Silence ? marked : unmarked).push_back(SilencesSpanOf(segment));
  if (marked.empty()) return TimelineEditing::Refused("There are no silences to delete.");
  // A marked segment goes only if it lies wholly in time free of unmarked ones. Marked at 4 to 8 s
  // beside an unmarked segment at 6 to 7 s, it fits neither 4 to 6 s nor 7 to 8 s and stays.
  const std::vector<TimeRange> gaps = Subtract(marked, unmarked);
  std::vector<std::string> removedIds;
  std::vector<TimeRange> removed;
  for (const Segment& segment : Items(project.Segments)) {
    const bool inGap =
        std::any_of(gaps.begin(), gaps.end(), [&](const TimeRange& gap) { return SilencesWithin(segment, gap); });
    if (segment.Silence && inGap) {
      removedIds.push_back(segment.Id);
      removed.push_back(SilencesSpanOf(segment));
    }
  }
  Project changed = WithoutSegments(project, removedIds);
  // Only time that no remaining segment covers closes: a marked piece kept beside an unmarked one
  // on another track still lies where it was, so nothing may move into its span.
  std::vector<TimeRange> remaining;
  for (const Segment& segment : Items(changed.Segments)) remaining.push_back(SilencesSpanOf(segment));
  const std::vector<TimeRange> closed = Subtract(removed, remaining);
  std::vector<Segment> segments = TimelineEditing::CopyOf(changed.Segments);
  for (Segment& segment : segments) {
    // The shift is summed against the old start before it is applied. With 4 to 6 s and 10 to 11 s
    // closed, a segment at 12 s moves to 9 s. Segments with equal starts shift equally and stay
    // aligned.
    TimeSpan shift{};
    for (const TimeRange& gap : closed) {
      if (gap.End <= segment.Start) shift += gap.End - gap.Start;
    }
    segment.Start -= shift;
    segment.Silence = false;
  }
  changed.Segments = TimelineEditing::NewList(std::move(segments));
  return Result<Project>::Success(std::move(changed));
}

}  // namespace pelmorant::Timeline
