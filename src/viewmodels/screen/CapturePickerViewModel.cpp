/*
 * Builds the picker's rows once, in the constructor, and afterwards only the selection changes. A
 * row is picked through SetSelected, and Confirm passes that row's candidate to the one-shot
 * choice the caller awaits. Rows and candidates are matched by value, not by index or address.
 */
#include "viewmodels/screen/CapturePickerViewModel.h"

#include <algorithm>
#include <utility>

#include "model/screen/ScreenTargets.h"

namespace pelmorant {

namespace {

CaptureCandidate PartChoice() { return CaptureCandidate{0, ScreenTarget::ChoosePart()}; }

}  // namespace

CapturePickerViewModel::CapturePickerViewModel(std::span<const CaptureCandidate> candidates,
                                               const std::optional<ScreenTarget>& remembered, std::string title,
                                               std::string confirmText, bool offerPart)
    : title_(std::move(title)), confirmText_(std::move(confirmText)) {
  // Two passes over the candidates put displays before windows, with the part choice between them,
  // and keep the given order within each group.
  for (const CaptureCandidate& candidate : candidates) {
    if (candidate.Target.IsDisplay()) items_.push_back(ItemFor(candidate));
  }
  if (offerPart) items_.push_back(ItemFor(PartChoice()));
  for (const CaptureCandidate& candidate : candidates) {
    if (!candidate.Target.IsDisplay()) items_.push_back(ItemFor(candidate));
  }

  if (!remembered) return;
  std::optional<CaptureCandidate> preselect;
  // A remembered part is not looked up among the candidates: it selects the part row when that is
  // offered, otherwise nothing.
  if (!remembered->Part) {
    preselect = ScreenTargets::Find(*remembered, candidates);
  } else if (offerPart) {
    preselect = PartChoice();
  }
  if (!preselect) return;
  const auto found =
      std::find_if(items_.begin(), items_.end(), [&](const CapturePickerItem& item) { return item.Candidate == *preselect; });
  // Written directly rather than through SetSelected, so preselecting announces no change.
  if (found != items_.end()) selected_ = *found;
}

CapturePickerItem CapturePickerViewModel::ItemFor(const CaptureCandidate& candidate) {
  const ScreenTarget& target = candidate.Target;
  const std::string name = target.Name.value_or(std::string());
  // Compared before the display test, so the part choice gets its own texts whatever kind its
  // target reports.
  if (candidate == PartChoice()) {
    return {candidate, name, "Drag around what to record", "Part of a screen, drag around what to record"};
  }
  if (!target.IsDisplay()) return {candidate, name, "Window", name + ", window"};
  const std::string width = std::to_string(target.Width);
  const std::string height = std::to_string(target.Height);
  return {candidate, name, "Screen, " + width + " \u00D7 " + height, name + ", screen, " + width + " by " + height};
}

void CapturePickerViewModel::SetSelected(const std::optional<CapturePickerItem>& item) {
  CheckThread("Selected");
  // Whole rows are compared, so an equal copy of a row is accepted; none skips the check and
  // clears the selection.
  if (item && std::find(items_.begin(), items_.end(), *item) == items_.end()) return;
  if (Set(selected_, item, "Selected")) Notify("CanConfirm");
}

void CapturePickerViewModel::Confirm() {
  CheckThread("Confirm");
  if (selected_) choice_.Complete(selected_->Candidate);
}

}  // namespace pelmorant
