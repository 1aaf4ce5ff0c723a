/*
 * Cuts segments at a time and merges them again, keeping the links in step. Both edits read the
 * given project, build new segment and link lists, and put them into a copy, so a refusal leaves
 * nothing half done. Split records which new id came from which segment and uses that to divide
 * the links. Join works in passes: it finds the runs to merge on each track, then renames absorbed
 * ids in the links, then writes out the surviving pieces.
 */
#include "model/edit/TimelineCutting.h"

#include <map>
#include <set>
#include <vector>

#include "model/edit/ProjectFiles.h"
#include "model/edit/TimelineEditing.h"

namespace pelmorant::Timeline {
namespace {

using TimelineEditing::Contains;
using TimelineEditing::NewList;
using TimelineEditing::Refused;

// A link's ids divided at the time: the first pieces and what ends by the time, then the second
// pieces and what starts from the time; each side with two or more ids becomes a link.
void CuttingDivideLink(const Project& project, const pelmorant::Link& link, TimeSpan time,
                       const std::map<std::string, std::string>& secondPieces, std::vector<pelmorant::Link>& links) {
  std::vector<std::string> before;
  std::vector<std::string> after;
  for (const std::string& id : Items(link.Segments)) {
    // A cut segment belongs to both sides: the first piece still has the old id, and the second
    // has the new one. Cutting at 5 a link of A 0..10, B 0..4 and C 6..9 gives A with B, and A's
    // second piece with C.
    if (const auto second = secondPieces.find(id); second != secondPieces.end()) {
      before.push_back(id);
      after.push_back(second->second);
    } else if (const Segment* segment = FindSegment(project, id)) {
      // The lookup uses the project before the cut. A segment that touches the time is kept on its
      // own side, and an id that names no segment drops out.
      if (segment->End() <= time) before.push_back(id);
      if (segment->Start >= time) after.push_back(id);
    }
  }
  for (std::vector<std::string>* side : {&before, &after}) {
    if (side->size() >= 2) links.push_back(pelmorant::Link{NewList(std::move(*side))});
  }
}

// Whether two pieces show their pictures alike: same volume, place and opacity (NaN equals nothing).
bool CuttingShowAlike(const Segment& a, const Segment& b) {
  return a.Volume == b.Volume && a.Place == b.Place && a.Opacity == b.Opacity;
}

// `next` plays on where `previous` stops, on the timeline and in the same footage.
bool CuttingContinues(const Segment& previous, const Segment& next) {
  return previous.FootageId == next.FootageId && previous.End() == next.Start &&
         SaturatingTimeSum(previous.InPoint, previous.Length) == next.InPoint;
}

}  // namespace

Result<Project> Split(const Project& project, TimeSpan time) {
  std::vector<Segment> segments;
  std::vector<Segment> seconds;
  std::map<std::string, std::string> secondPieces;
  for (const Segment& segment : Items(project.Segments)) {
    // A time exactly on an edge does not cut, since one of the pieces would be empty. All tracks
    // are cut, whatever is selected.
    if (!(segment.Start < time && time < segment.End())) {
      segments.push_back(segment);
      continue;
    }
    // The second piece moves its in-point by as much as the first piece plays, so the footage runs
    // on without a jump. A segment at 10..30 with in-point 5, cut at 16, becomes 10..16 from 5 and
    // 16..30 from 11.
    Segment first = segment;
    first.Length = time - segment.Start;
    Segment second = segment;
    second.Id = ProjectFiles::NewId();
    second.Start = time;
    second.InPoint = SaturatingTimeSum(segment.InPoint, time - segment.Start);
    second.Length = segment.End() - time;
    secondPieces.emplace(segment.Id, second.Id);
    segments.push_back(std::move(first));
    seconds.push_back(std::move(second));
  }
  if (seconds.empty()) return Refused("There is nothing under the playhead to split.");
  segments.insert(segments.end(), seconds.begin(), seconds.end());
  std::vector<pelmorant::Link> links;
  for (const pelmorant::Link& link : Items(project.Links)) {
    const auto ids = Items(link.Segments);
    // A link with no cut member stays whole, even when its segments lie on both sides of the time.
    const bool cut =
        std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return secondPieces.contains(id); });
    if (cut) {
      CuttingDivideLink(project, link, time, secondPieces, links);
    } else {
      links.push_back(link);
    }
  }
  Project changed = project;
  changed.Segments = NewList(std::move(segments));
  changed.Links = NewList(std::move(links));
  return Result<Project>::Success(std::move(changed));
}

Result<Project> Join(const Project& project, std::span<const std::string> selectedIds) {
  const std::vector<std::string> selection = TimelineEditing::WithLinkGroups(project, selectedIds);
  std::vector<std::string> trackOrder;
  for (const Segment& segment : Items(project.Segments)) {
    if (!Contains(trackOrder, segment.TrackId)) trackOrder.push_back(segment.TrackId);
  }
  std::map<std::string, std::string> absorbedInto;  // absorbed id -> the id of the piece that took it
  std::map<std::string, Segment> merged;            // surviving id -> its merged version
  bool blocked = false;
  for (const std::string& trackId : trackOrder) {
    // `previous` is the piece built so far, merged parts included. `run` tells whether it was
    // selected or has already taken in another piece, so one selected piece can draw in a whole
    // chain after it: 0..4, 4..6 and 6..9 with the first selected become 0..9.
    std::optional<Segment> previous;
    bool run = false;
    for (const Segment& segment : SegmentsOn(project, trackId)) {
      const bool selected = Contains(selection, segment.Id);
      const bool continues = previous && CuttingContinues(*previous, segment);
      // One of the two pieces must be touched by the selection, and a silence piece takes part
      // only when it is selected itself or already belongs to the run.
      const bool mayJoin =
          (selected || run) && (selected || !segment.Silence) && (!previous || !previous->Silence || run);
      if (mayJoin && continues && CuttingShowAlike(*previous, segment)) {
        previous->Length = SaturatingTimeSum(previous->Length, segment.Length);
        previous->Silence = false;
        // Because `previous` keeps the id of the run's first piece, this points straight at the
        // survivor, and no chain of absorbed ids has to be followed later.
        absorbedInto[segment.Id] = previous->Id;
        merged[previous->Id] = *previous;
        run = true;
      } else {
        // A single mismatch refuses the whole join, even if other pieces could be merged. The loop
        // goes on with this segment as the start of a new run.
        if (mayJoin && continues) blocked = true;
        previous = segment;
        run = selected;
      }
    }
  }
  if (blocked) return Refused("Those pieces have different volume, place or opacity, so they cannot be joined.");
  // Taking the silence mark off is a change in itself, so selecting a lone silence piece succeeds
  // without any merge.
  std::vector<std::string> unmarked;
  for (const Segment& segment : Items(project.Segments)) {
    if (segment.Silence && Contains(selection, segment.Id)) unmarked.push_back(segment.Id);
  }
  if (absorbedInto.empty() && unmarked.empty()) {
    return Refused("There is nothing to join: select a piece that sits right against the rest of the same footage.");
  }

  std::vector<std::set<std::string>> groups;
  for (const pelmorant::Link& link : Items(project.Links)) {
    std::set<std::string> group;
    for (const std::string& id : Items(link.Segments)) {
      const auto absorbed = absorbedInto.find(id);
      group.insert(absorbed == absorbedInto.end() ? id : absorbed->second);
    }
    // Renaming can make two links share an id. With B absorbed into A, the links A-X and B-Y turn
    // into A-X and A-Y, which must become one link A-X-Y, because LinkOf returns only the first
    // link that holds an id. The groups already stored share no ids with each other, so one pass
    // is enough.
    for (auto it = groups.begin(); it != groups.end();) {
      const bool shares =
          std::any_of(it->begin(), it->end(), [&](const std::string& id) { return group.contains(id); });
      if (shares) {
        group.insert(it->begin(), it->end());
        it = groups.erase(it);
      } else {
        ++it;
      }
    }
    groups.push_back(std::move(group));
  }

  std::vector<Segment> segments;
  for (const Segment& segment : Items(project.Segments)) {
    if (absorbedInto.contains(segment.Id)) continue;
    const auto joined = merged.find(segment.Id);
    segments.push_back(joined == merged.end() ? segment : joined->second);
    if (Contains(unmarked, segment.Id)) segments.back().Silence = false;
  }
  std::vector<pelmorant::Link> links;
  for (const std::set<std::string>& group : groups) {
    // Ids are collected in segment order. A link whose members were all merged into one piece has
    // a single id left and is dropped.
    std::vector<std::string> ids;
    for (const Segment& segment : segments) {
      if (group.contains(segment.Id)) ids.push_back(segment.Id);
    }
    if (ids.size() >= 2) links.push_back(pelmorant::Link{NewList(std::move(ids))});
  }
  Project changed = project;
  changed.Segments = NewList(std::move(segments));
  changed.Links = NewList(std::move(links));
  return Result<Project>::Success(std::move(changed));
}

}  // namespace pelmorant::Timeline
