/*
 * Validates a whole project and stops at the first broken rule. Check first indexes footage,
 * tracks and segments by id, then tests the kinds, each segment on its own, overlaps per track,
 * and links. The order matters: segment checks look up the indexes, and the overlap check needs
 * the positive lengths that the segment checks establish. The indexes hold views and pointers into
 * the project, so it must stay unchanged while they are in use.
 */
#include "model/edit/ProjectRules.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/core/NumberText.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

using Timeline::Items;

// The items by id, or the sentence naming the first id that is listed twice.
template <typename T>
std::optional<std::string> RulesIndexById(const ProjectList<T>& list, std::string_view what,
                                          std::unordered_map<std::string_view, const T*>& index) {
  for (const T& item : Items(list)) {
    // emplace leaves an existing entry alone and returns false, which is how a repeated id shows.
    if (!index.emplace(item.Id, &item).second) return std::string(what) + " " + item.Id + " is listed twice.";
  }
  return std::nullopt;
}

std::optional<std::string> RulesCheckSegment(const Segment& segment,
                                             const std::unordered_map<std::string_view, const Footage*>& footage,
                                             const std::unordered_map<std::string_view, const Track*>& tracks) {
  const std::string name = "Segment " + segment.Id;
  const auto source = footage.find(segment.FootageId);
  if (source == footage.end())
    return name + " names footage " + segment.FootageId + ", which the Project does not hold.";
  const auto track = tracks.find(segment.TrackId);
  if (track == tracks.end()) return name + " names Track " + segment.TrackId + ", which the Project does not hold.";
  // Only this pairing is refused; footage with a picture may lie on an audio track, where it
  // passes.
  if (track->second->Kind == TrackKind::Video && source->second->Kind != FootageKind::Video) {
    return name + " lies on a video Track but plays footage without a picture.";
  }
  if (segment.Length <= TimeSpan::zero()) return name + " is not longer than zero.";
  if (segment.InPoint < TimeSpan::zero()) return name + " begins before the start of its footage.";
  // Checked sums are used because Segment::End holds at the largest time and would hide an
  // overflow. Both the footage range and the timeline range must fit.
  const auto footageEnd = CheckedTimeSum(segment.InPoint, segment.Length);
  if (!footageEnd || !CheckedTimeSum(segment.Start, segment.Length)) return name + " reaches past the largest time.";
  // Ending exactly at the footage's end is allowed: in point 4 s and length 6 s fit footage of 10
  // s, but not of 9 s.
  if (*footageEnd > source->second->Length) return name + " reaches past the end of its footage.";
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too. The opacity test below works the same way.
  if (!(segment.Volume >= 0.0 && segment.Volume <= 2.0)) {
    return name + " has the volume " + ShortestText(segment.Volume) + ", outside 0 to 2.";
  }
  if (!(segment.Opacity >= 0.0 && segment.Opacity <= 1.0)) {
    return name + " has the opacity " + ShortestText(segment.Opacity) + ", outside 0 to 1.";
  }
  return std::nullopt;
}

// Segments that overlap on one track; the segments are known to have positive lengths.
std::optional<std::string> RulesCheckOverlaps(const Project& project) {
  std::map<std::string_view, std::vector<const Segment*>> byTrack;
  for (const Segment& segment : Items(project.Segments)) byTrack[segment.TrackId].push_back(&segment);
  for (auto& [trackId, segments] : byTrack) {
    // Sorting the pointers leaves the project's own segment order untouched.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment* a, const Segment* b) { return a->Start < b->Start; });
    for (std::size_t i = 1; i < segments.size(); ++i) {
      // Comparing neighbours is enough. With 0-10 s, 2-3 s and 5-6 s, the first pair already
      // fails; when no neighbours overlap, the ends rise with the starts and no distant pair can
      // overlap. Segments that only touch, such as 0-5 s and 5-8 s, pass.
      if (segments[i - 1]->End() > segments[i]->Start) {
        return "Segments " + segments[i - 1]->Id + " and " + segments[i]->Id + " overlap on Track " +
               std::string(trackId) + ".";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> RulesCheckLinks(const Project& project,
                                           const std::unordered_map<std::string_view, const Segment*>& segments) {
  // Shared by all links, so an id is caught whether it repeats within one link or across two.
  std::unordered_set<std::string_view> linked;
  for (const Link& link : Items(project.Links)) {
    const auto ids = Items(link.Segments);
    if (ids.size() < 2) return std::string("A Link holds fewer than two Segments.");
    for (const std::string& id : ids) {
      if (!segments.contains(id)) return "A Link names Segment " + id + ", which the Project does not hold.";
      if (!linked.insert(id).second) return "Segment " + id + " is linked twice.";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProjectRules::Check(const Project& project) {
  std::unordered_map<std::string_view, const Footage*> footage;
  std::unordered_map<std::string_view, const Track*> tracks;
  std::unordered_map<std::string_view, const Segment*> segments;
  if (auto problem = RulesIndexById(project.Footage, "Footage", footage)) return problem;
  if (auto problem = RulesIndexById(project.Tracks, "Track", tracks)) return problem;
  if (auto problem = RulesIndexById(project.Segments, "Segment", segments)) return problem;
  for (const Footage& item : Items(project.Footage)) {
    // A kind read from a file can hold a number outside the enum, so this comes before the segment
    // checks that compare kinds.
    if (!IsEnumMember(item.Kind)) return "Footage " + item.Id + " is of an unknown kind.";
  }
  for (const Track& track : Items(project.Tracks)) {
    if (!IsEnumMember(track.Kind)) return "Track " + track.Id + " is of an unknown kind.";
  }
  for (const Segment& segment : Items(project.Segments)) {
    if (auto problem = RulesCheckSegment(segment, footage, tracks)) return problem;
  }
  if (auto problem = RulesCheckOverlaps(project)) return problem;
  return RulesCheckLinks(project, segments);
}

}  // namespace pelmorant
