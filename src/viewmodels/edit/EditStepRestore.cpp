/*
 * Merges a step's target state into the current project for undo and redo. Footage is gathered
 * first, because the segments are then fitted against the merged footage, and the rules check
 * judges the finished result. The inputs are not changed, so a refusal leaves the current project
 * as it was.
 */
#include "viewmodels/edit/EditStepRestore.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/edit/ProjectRules.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineEditing.h"

namespace pelmorant {

Result<Project> RestoredProject(const Project& current, const Project& target, const Project& other, bool undo) {
  const std::string refusal = undo ? "This step cannot be undone: " : "This step cannot be redone: ";
  std::vector<Footage> footage;
  for (const Footage& item : Timeline::Items(target.Footage)) {
    const Footage* now = Timeline::FindFootage(current, item.Id);
    // Footage missing now but present in both states was removed outside this step, so it stays
    // out. Footage missing now and known only to the target was removed by the step, so it comes
    // back.
    if (now || !Timeline::FindFootage(other, item.Id)) footage.push_back(now ? *now : item);
  }
  for (const Footage& item : Timeline::Items(current.Footage)) {
    if (!Timeline::FindFootage(target, item.Id) && !Timeline::FindFootage(other, item.Id)) footage.push_back(item);
  }
  Project restored = current;
  restored.Footage = TimelineEditing::NewList(std::move(footage));
  restored.Tracks = target.Tracks;
  restored.Links = target.Links;
  restored.Segments = target.Segments;
  std::vector<Segment> segments = TimelineEditing::CopyOf(target.Segments);
  bool shortened = false;
  for (Segment& segment : segments) {
    const Footage* used = Timeline::FindFootage(restored, segment.FootageId);
    // A segment without footage is left as it is for the rules check below.
    if (!used) continue;
    std::optional<Segment> fitted = TimelineEditing::FittedTo(segment, used->Length);
    if (!fitted) {
      return Result<Project>::Fail(refusal + std::filesystem::path(used->Path).filename().string() +
                                   " is shorter than its Segments.");
    }
    // The lengths must be compared before the next line overwrites the segment.
    shortened = shortened || fitted->Length != segment.Length;
    segment = std::move(*fitted);
  }
  // When nothing was shortened, the list assigned from the target stays in place.
  if (shortened) restored.Segments = TimelineEditing::NewList(std::move(segments));
  if (const std::optional<std::string> broken = ProjectRules::Check(restored)) {
    return Result<Project>::Fail(refusal + *broken);
  }
  return Result<Project>::Success(std::move(restored));
}

}  // namespace pelmorant
