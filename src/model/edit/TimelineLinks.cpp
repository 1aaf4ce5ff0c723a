/*
 * Edits that remove segments or change which ones are linked. Delete and RemoveFootage both go
 * through WithoutSegments, which cleans up the links; Link and Unlink touch the link list alone.
 * Link widens the selection to whole link groups before it builds the new link, which keeps a
 * segment from ending up in two of them.
 */
#include "model/edit/TimelineLinks.h"

#include "model/edit/TimelineEditing.h"

namespace pelmorant::Timeline {

using TimelineEditing::Contains;
using TimelineEditing::NewList;
using TimelineEditing::Refused;

Project WithoutSegments(const Project& project, std::span<const std::string> segmentIds) {
  std::vector<Segment> segments;
  for (const Segment& segment : Items(project.Segments)) {
    // Only the given ids go: link partners stay unless the caller has added them, as Delete does.
    if (!Contains(segmentIds, segment.Id)) segments.push_back(segment);
  }
  std::vector<pelmorant::Link> links;
  for (const pelmorant::Link& link : Items(project.Links)) {
    std::vector<std::string> kept;
    for (const std::string& id : Items(link.Segments)) {
      if (!Contains(segmentIds, id)) kept.push_back(id);
    }
    if (kept.size() >= 2) links.push_back(pelmorant::Link{NewList(std::move(kept))});
  }
  Project changed = project;
  changed.Segments = NewList(std::move(segments));
  changed.Links = NewList(std::move(links));
  return changed;
}

Result<Project> Delete(const Project& project, std::span<const std::string> selectedIds) {
  const std::vector<std::string> doomed = TimelineEditing::WithLinkGroups(project, selectedIds);
  // Unknown ids are dropped while the groups are gathered, so a selection of nothing but stale ids
  // is refused here too.
  if (doomed.empty()) return Refused("Select the Segments to delete first.");
  return Result<Project>::Success(WithoutSegments(project, doomed));
}

Result<Project> RemoveFootage(const Project& project, std::string_view footageId) {
  if (!FindFootage(project, footageId)) return Refused("That Footage is not in this Project.");
  std::vector<std::string> using_;
  for (const Segment& segment : Items(project.Segments)) {
    if (segment.FootageId == footageId) using_.push_back(segment.Id);
  }
  // Link groups are not widened here, so a partner that uses other footage survives. Footage that
  // no segment uses is removed as well, with the segments unchanged.
  Project changed = WithoutSegments(project, using_);
  std::vector<pelmorant::Footage> footage;
  for (const pelmorant::Footage& item : Items(project.Footage)) {
    if (item.Id != footageId) footage.push_back(item);
  }
  changed.Footage = NewList(std::move(footage));
  return Result<Project>::Success(std::move(changed));
}

Result<Project> Link(const Project& project, std::span<const std::string> selectedIds) {
  const std::vector<std::string> group = TimelineEditing::WithLinkGroups(project, selectedIds);
  if (group.size() < 2) return Refused("Select two or more Segments to link.");
  // The group already contains the segments of its members' links, so an equal count means the
  // first member's link is the whole group. With A and B linked, selecting A gives 2 against 2 and
  // is refused; selecting A and C gives 3 against 2 and goes on.
  if (const auto existing = LinkOf(project, group.front());
      existing && Items(existing->Segments).size() == group.size()) {
    return Refused("Those Segments are already Linked.");
  }
  std::vector<pelmorant::Link> links;
  for (const pelmorant::Link& link : Items(project.Links)) {
    const auto ids = Items(link.Segments);
    // Links that the new one takes over are left out, or their segments would be held twice.
    const bool shares = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return Contains(group, id); });
    if (!shares) links.push_back(link);
  }
  links.push_back(pelmorant::Link{NewList(group)});
  Project changed = project;
  changed.Links = NewList(std::move(links));
  return Result<Project>::Success(std::move(changed));
}

Result<Project> Unlink(const Project& project, std::span<const std::string> selectedIds) {
  // The selection is not widened, because one selected member is enough to dissolve its whole
  // link, unselected members included.
  const std::vector<std::string> known = Known(project, selectedIds);
  std::vector<pelmorant::Link> links;
  bool dissolved = false;
  for (const pelmorant::Link& link : Items(project.Links)) {
    const auto ids = Items(link.Segments);
    const bool holds = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return Contains(known, id); });
    if (holds) {
      dissolved = true;
    } else {
      links.push_back(link);
    }
  }
  if (!dissolved) return Refused("None of the selected Segments is Linked.");
  Project changed = project;
  changed.Links = NewList(std::move(links));
  return Result<Project>::Success(std::move(changed));
}

}  // namespace pelmorant::Timeline
