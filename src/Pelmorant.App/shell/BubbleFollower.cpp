/*
 * Runs the Bubble window from the view model's state and carries the user's actions back. Update
 * decides between closing, applying and opening; Open wires the window's events so that they are
 * posted to the UI thread and applied to the view model there, if it still exists. Menu choices go
 * through OnMenu, which changes the view model rather than the window. The window pointer is the
 * one record of whether a Bubble is open.
 */
#include "Pelmorant.App/shell/BubbleFollower.h"

#include <exception>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/ExceptionText.h"
#include "model/core/Task.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Runs `work` on the view model later on the UI thread, unless it is gone by then.
template <typename Work>
std::function<void()> OnViewModel(const std::weak_ptr<MainViewModel>& weak, Work work) {
  return [weak, work = std::move(work)] {
    if (const std::shared_ptr<MainViewModel> viewModel = weak.lock()) work(*viewModel);
  };
}

}  // namespace

void BubbleFollower::Update(const std::shared_ptr<MainViewModel>& viewModel) {
  if (!viewModel || shell_.Quitting()) return;
  if (!viewModel->BubbleOpen()) {
    Close();
    return;
  }
  if (window_) {
    window_->Apply(viewModel->Bubble());
    return;
  }
  Open(viewModel);
}

void BubbleFollower::Open(const std::shared_ptr<MainViewModel>& viewModel) {
  // The sources hold the engine weakly: a Bubble thread left running never keeps it.
  const std::weak_ptr<PelmorantEngine> engine = shell_.Engine();
  // Once the engine is gone the window gets NoBuffer here and no face below, instead of an error.
  BubbleWindow::FrameSource frames = [engine](std::span<std::uint8_t> buffer) {
    const std::shared_ptr<PelmorantEngine> running = engine.lock();
    return running ? running->ReadOutput(buffer) : FrameReadStatus::NoBuffer;
  };
  BubbleWindow::FaceSource faces = [engine]() -> std::optional<FaceBox> {
    const std::shared_ptr<PelmorantEngine> running = engine.lock();
    return running ? running->LatestFace() : std::nullopt;
  };
  try {
    window_ = BubbleWindow::Open(std::move(frames), std::move(faces), viewModel->Bubble(), shell_.Window);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    shell_.Log("Could not open the Bubble: " + DescribeException(failure));
    viewModel->ShowError("Could not open the Bubble: " + ExceptionMessage(failure));
    // Without this the switch would stay on with no window, and every later Update would try to
    // open one again.
    viewModel->SetBubbleOpen(false);
    return;
  }
  const std::weak_ptr<MainViewModel> weak = viewModel;
  // Copied by value, so that a report can be posted without touching this follower, which may be
  // gone by then.
  const auto post = shell_.PostToUi;
  window_->Moved().Subscribe([post, weak](std::int32_t x, std::int32_t y) {
    post(OnViewModel(weak, [x, y](MainViewModel& vm) { vm.MoveBubble(x, y); }));
  });
  window_->Resized().Subscribe([post, weak](std::int32_t size) {
    post(OnViewModel(weak, [size](MainViewModel& vm) { vm.ResizeBubble(size); }));
  });
  window_->ViewChanged().Subscribe([post, weak](double zoom, double panX, double panY) {
    post(OnViewModel(weak, [zoom, panX, panY](MainViewModel& vm) { vm.SetBubbleView(zoom, panX, panY); }));
  });
  window_->MenuChosen().Subscribe([post, weak](std::int32_t id) {
    post(OnViewModel(weak, [id](MainViewModel& vm) { OnMenu(vm, id); }));
  });
  // A new window starts with the present recording state, badge and level instead of waiting for
  // their next change.
  FollowInputs(*viewModel);
  BubbleWindow* const opened = window_.get();
  window_->Failed().Subscribe([this, alive = std::weak_ptr<bool>(alive_), post, weak, opened](std::exception_ptr error) {
    post(OnViewModel(weak, [this, alive, opened, error](MainViewModel& vm) {
      // The alive check comes first because `this` may be gone. The pointer is only compared: a
      // late failure of a Bubble already closed or replaced must not close the present one.
      if (alive.expired() || window_.get() != opened) return;
      Close();
      vm.SetErrorMessage("The Bubble stopped: " + ExceptionMessage(error) + " (details in " + shell_.LogPath() + ")");
      vm.SetBubbleOpen(false);
    }));
  });
}

void BubbleFollower::FollowInputs(const MainViewModel& viewModel) {
  if (!window_) return;
  window_->SetRecording(viewModel.IsScreenRecording());
  window_->SetBadge(viewModel.BubbleMarkupBadge());
  window_->SetAudioLevel(viewModel.IsRecordingAudioLevelVisible() ? static_cast<float>(viewModel.MicrophoneLevel())
                                                                  : -1.0F);
}

void BubbleFollower::Close() {
  // The member is empty before Dispose runs, so whatever looks at this follower meanwhile finds no
  // open Bubble, and a second Close does nothing.
  std::unique_ptr<BubbleWindow> closing = std::move(window_);
  if (closing) closing->Dispose();
}

void BubbleFollower::OnMenu(MainViewModel& viewModel, std::int32_t id) {
  // A copy: the shape case edits it and hands it over, while the mirror and snap cases only read
  // the value to flip.
  BubbleSettings settings = viewModel.Bubble();
  switch (id) {
    case BubbleMenu::kCircle:
    case BubbleMenu::kRoundedSquare:
      settings.Shape = id == BubbleMenu::kCircle ? BubbleShape::Circle : BubbleShape::RoundedSquare;
      viewModel.ChangeBubble(settings, "BubbleShapeIndex");
      return;
    case BubbleMenu::kMirror:
      viewModel.SetBubbleMirror(!settings.Mirror);
      return;
    case BubbleMenu::kHide:
      viewModel.SetBubbleOpen(false);
      return;
    case BubbleMenu::kRecord: {
      // The callback holds the view model too, so it lives until the recording call has ended and
      // its outcome is reported.
      const std::shared_ptr<MainViewModel> recording = viewModel.shared_from_this();
      StartDetached(recording->StartOrStopScreenRecordingAsync(false), [recording](std::exception_ptr error) {
        recording->ReportUnexpected("Recording the screen from the Bubble", error);
      });
      return;
    }
    case BubbleMenu::kSnapToCorner:
      viewModel.SetBubbleSnapToCorner(!settings.SnapToCorner);
      return;
    case BubbleMenu::kStopSharing:
      viewModel.StopMarkup();
      return;
    default:
      return;
  }
}

}  // namespace pelmorant
