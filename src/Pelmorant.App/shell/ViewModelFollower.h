#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewmodels/main/IndicatorKind.h"

namespace pelmorant {

class MainViewModel;
class StandInBorderWindow;
class TrayIcon;

// What the shell keeps in step with one property of the main view model.
// BubbleInputs: what the open Bubble shows of a screen recording and of a shared screen;
// ScreenInk: its settings.
enum class FollowedPart { Tray, StandInBorder, FaceWatching, Bubble, BubbleInputs, ScreenInk };

// The tray as the main view model describes it.
struct TrayState {
  std::optional<std::string> SwitchText;
  bool SwitchEnabled = true;
  std::optional<std::string> ScreenInkText;
  std::optional<std::string> UpdateText;
  IndicatorKind Indicator = IndicatorKind::CameraUnavailable;
  std::string Tooltip;

  static TrayState Of(const MainViewModel& viewModel);
};

// Keeps the shell's windows outside the main window (the tray and the Stand-In border) in step
// with the main view model's property changes. On the UI thread.
class ViewModelFollower {
 public:
  struct Shell {
    TrayIcon* Tray = nullptr;  // none in runs without one
    StandInBorderWindow* Border = nullptr;
    std::function<void(const std::string&)> Log{};
    std::function<bool()> Quitting{};
    // Shows the state's icon in the main window's title bar.
    std::function<void(IndicatorKind)> ShowStateIcon{};
  };

  explicit ViewModelFollower(Shell shell) : shell_(std::move(shell)) {}

  // The parts a change of `property` updates (names compared exactly; none for the others).
  static std::vector<FollowedPart> PartsFollowing(std::string_view property);

  // Sets the tray's menu texts, icon and tooltip, and the window's state icon.
  void UpdateTray(const TrayState& state);
  // Shows the border while `wanted` (and not quitting), else hides it. A border that could not
  // be shown is not tried again until it has been hidden; its failure is logged and handed to
  // `showError` once.
  void UpdateStandInBorder(bool wanted, const std::function<void(std::string)>& showError);

 private:
  const Shell shell_;
  bool borderFailed_ = false;
};

}  // namespace pelmorant
