#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/bubble/BubbleWindow.h"

namespace pelmorant {

class MainViewModel;
class PelmorantEngine;

// Keeps the Bubble window in step with the main view model: opens it while BubbleOpen is on,
// hands it the settings, and posts its reports back to the view model. On the UI thread.
class BubbleFollower {
 public:
  struct Shell {
    // The running engine, or none.
    std::function<std::shared_ptr<PelmorantEngine>()> Engine;
    // Runs work later on the UI thread (any thread).
    std::function<void(std::function<void()>)> PostToUi;
    std::function<void(const std::string&)> Log;
    std::function<std::string()> LogPath;
    std::function<bool()> Quitting;
    // The exclusion of the companions, the menu, and (tests) the monitors.
    BubbleWindow::Services Window;
  };

  explicit BubbleFollower(Shell shell) : shell_(std::move(shell)) {}
  ~BubbleFollower() { Close(); }
  BubbleFollower(const BubbleFollower&) = delete;
  BubbleFollower& operator=(const BubbleFollower&) = delete;

  // On "BubbleOpen" or "Bubble": closes the Bubble while BubbleOpen is off, applies the
  // settings to an open one, else opens it. A Bubble that cannot open is reported and the switch
  // turned off.
  void Update(const std::shared_ptr<MainViewModel>& viewModel);
  // On "IsScreenRecording", "MicrophoneLevel", "IsRecordingAudioLevelVisible" or
  // "BubbleMarkupBadge": tells an open Bubble whether a screen recording runs (its menu's Record
  // item), the microphone's level while that level is to show during the recording, else none
  // (-1), and its sharing badge.
  void FollowInputs(const MainViewModel& viewModel);
  // Forgets the Bubble and disposes it (also at quit).
  void Close();
  // The Bubble's menu command `id`: the shapes, mirror, hiding, recording the screen and snapping.
  static void OnMenu(MainViewModel& viewModel, std::int32_t id);

  // The open Bubble, or none.
  BubbleWindow* Window() const { return window_.get(); }

 private:
  void Open(const std::shared_ptr<MainViewModel>& viewModel);

  const Shell shell_;
  std::unique_ptr<BubbleWindow> window_;
  // Work posted for this follower checks that it still exists.
  const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmorant
