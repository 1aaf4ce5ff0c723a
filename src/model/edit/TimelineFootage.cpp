/*
 * Swaps in footage facts for a known id, all or nothing: segments are fitted in a copy first, so
 * one that does not fit abandons the edit with the project untouched.
 */
#include "model/edit/TimelineFootage.h"

#include "model/edit/Timeline.h"
#include "model/edit/TimelineEditing.h"

namespace pelmorant::Timeline {

std::optional<Project> Relocate(const Project& project, const pelmorant::Footage& moved) {
  if (!FindFootage(project, moved.Id)) return std::nullopt;
  std::vector<Segment> segments = TimelineEditing::CopyOf(project.Segments);
  bool shortened = false;
  for (Segment& segment : segments) {
    if (segment.FootageId != moved.Id) continue;
    std::optional<Segment> fitted = TimelineEditing::FittedTo(segment, moved.Length);
    if (!fitted) return std::nullopt;
    shortened = shortened || fitted->Length != segment.Length;
    segment = std::move(*fitted);
  }
  std::vector<pelmorant::Footage> footage = TimelineEditing::CopyOf(project.Footage);
  for (pelmorant::Footage& item : footage) {
    if (item.Id == moved.Id) item = moved;
  }
  // When nothing was shortened, the result keeps the project's existing segment list instead of an
  // equal new one.
  Project changed = shortened ? TimelineEditing::WithSegmentList(project, std::move(segments)) : project;
  changed.Footage = TimelineEditing::NewList(std::move(footage));
  return changed;
}

}  // namespace pelmorant::Timeline
