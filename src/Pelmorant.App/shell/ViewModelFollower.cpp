/*
 * Ties the main view model to the parts of the shell that show its state. PartsFollowing
 * translates a property name into the part that depends on it, TrayState::Of takes a snapshot of
 * all the tray shows, and UpdateTray writes such a snapshot to the tray. UpdateStandInBorder shows
 * or hides the red border and remembers a failure in borderFailed_, so that it is reported once
 * and not at every update.
 */
#include "Pelmorant.App/shell/ViewModelFollower.h"

#include <exception>
#include <utility>

#include "Pelmorant.App/shell/StandInBorderWindow.h"
#include "Pelmorant.App/shell/StateIcons.h"
#include "model/core/ExceptionText.h"
#include "platform/desktop/TrayIcon.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// The switch is enabled exactly when the view model gives no reason against it. Screen Ink has a
// text only in the Draw and Whiteboard modes; any other mode gives none.
TrayState TrayState::Of(const MainViewModel& viewModel) {
  return {.SwitchText = viewModel.TraySwitchText(),
          .SwitchEnabled = !viewModel.SwitchUnavailableReason().has_value(),
          .ScreenInkText = viewModel.CurrentScreenInkMode() == ScreenInkMode::Draw ? std::optional(viewModel.DrawButtonText())
                           : viewModel.CurrentScreenInkMode() == ScreenInkMode::Whiteboard
                               ? std::optional(viewModel.WhiteboardButtonText())
                               : std::nullopt,
          .UpdateText = viewModel.UpdateTrayText(),
          .Indicator = viewModel.Indicator(),
          .Tooltip = viewModel.TrayTooltip()};
}

// Names must match exactly: "ScreenInkMode" leads to the tray but "ScreenInk" to Screen Ink
// itself. A name not listed gives an empty list, so a renamed property has to be renamed here too
// or its part no longer follows it.
std::vector<FollowedPart> ViewModelFollower::PartsFollowing(std::string_view property) {
  static constexpr std::string_view kTrayProperties[] = {"TrayTooltip",    "CanSwitch",     "SwitchButtonText",
                                                         "TraySwitchText", "ScreenInkMode", "UpdateTrayText"};
  for (const std::string_view name : kTrayProperties) {
    if (property == name) return {FollowedPart::Tray};
  }
  if (property == "ShowStandInBorder") return {FollowedPart::StandInBorder};
  if (property == "WatchesFace") return {FollowedPart::FaceWatching};
  if (property == "ScreenInk") return {FollowedPart::ScreenInk};
  if (property == "BubbleOpen" || property == "Bubble") return {FollowedPart::Bubble};
  if (property == "IsScreenRecording" || property == "MicrophoneLevel" || property == "IsRecordingAudioLevelVisible" ||
      property == "BubbleMarkupBadge") {
    return {FollowedPart::BubbleInputs};
  }
  return {};
}

void ViewModelFollower::UpdateTray(const TrayState& state) {
  // Without a tray this returns before ShowStateIcon as well, so neither is updated.
  if (!shell_.Tray) return;
  shell_.Tray->SetSwitchText(state.SwitchText);
  shell_.Tray->SetSwitchEnabled(state.SwitchEnabled);
  shell_.Tray->SetScreenInkText(state.ScreenInkText);
  shell_.Tray->SetUpdateText(state.UpdateText);
  shell_.Tray->Update(StateIcons::For(static_cast<std::int32_t>(state.Indicator)), state.Tooltip);
  if (shell_.ShowStateIcon) shell_.ShowStateIcon(state.Indicator);
}

// A call with wanted false, or one during the quit, hides the border and clears the failure. So if
// Show fails, later calls with wanted true do nothing until one with wanted false has come; the
// next wanted true then tries again.
void ViewModelFollower::UpdateStandInBorder(bool wanted, const std::function<void(std::string)>& showError) {
  if (!wanted || shell_.Quitting()) {
    shell_.Border->Hide();
    borderFailed_ = false;
    return;
  }
  if (borderFailed_) return;
  try {
    // Does nothing when the border is already up, so repeated calls with wanted true are harmless.
    shell_.Border->Show();
  } catch (...) {
    // Set before the reports, so that a callback which throws or leads back here does not cause a
    // second try.
    borderFailed_ = true;
    const std::exception_ptr failure = std::current_exception();
    shell_.Log("Stand-In border not shown: " + DescribeException(failure));
    showError("The red Stand-In border could not be shown: " + ExceptionMessage(failure));
  }
}

}  // namespace pelmorant
