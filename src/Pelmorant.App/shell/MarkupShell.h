#pragma once

#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelmorant.App/windows/MarkupCardWindow.h"
#include "model/screen/CaptureCandidate.h"
#include "platform/screen/ScreenArea.h"

namespace pelmorant {

class MainViewModel;
class ScreenInkShell;
class SharedWindowFollower;

// The shell's side of a hosted Markup Session: the 250 ms timer that expires join requests while
// a session is hosted, the request card and one notice card per notice on the shared display, the
// shared window followed, and the guests' marks and the host-ink mirror handed to Screen Ink.
// UI thread, but for the follower's reports, which go straight to Screen Ink.
class MarkupShell {
 public:
  struct Setup {
    std::function<void(const std::string&)> Log;
    MarkupCardWindow::Shell Cards;
    ScreenInkShell* Ink = nullptr;
    const std::atomic<int>* Quitting = nullptr;
  };

  explicit MarkupShell(Setup setup);
  ~MarkupShell();
  MarkupShell(const MarkupShell&) = delete;
  MarkupShell& operator=(const MarkupShell&) = delete;

  // Follows the view model's Markup events from now on.
  void Attach(const std::shared_ptr<MainViewModel>& viewModel);
  // The view model's property change: the cards and the request timer follow it.
  void OnViewModelChanged(std::string_view property);

  // The quit's steps, in this order.
  void DisposeFollower();
  void StopMarkup();
  void StopTimer();
  void DisposeCards();

  // The monitor of the shared target, or none without one.
  std::optional<ScreenArea> SharedMonitor() const;
  bool TimerRuns() const { return timer_.isActive(); }
  // The cards made so far (for tests).
  MarkupCardWindow* RequestCard() const { return request_.get(); }
  const std::vector<std::unique_ptr<MarkupCardWindow>>& NoticeCards() const { return notices_; }

 private:
  void Log(const std::string& line) const {
    if (setup_.Log) setup_.Log(line);
  }
  bool Quitting() const { return setup_.Quitting != nullptr && setup_.Quitting->load() != 0; }
  void UpdateCard();
  void UpdateNotices();
  void PressNotice(std::size_t index, std::int32_t button);
  void FollowTimer();
  void TargetChanged(const std::optional<CaptureCandidate>& target);

  const Setup setup_;
  std::weak_ptr<MainViewModel> viewModel_;
  // Undo the subscriptions to the view model's events.
  std::vector<std::function<void()>> unsubscribe_;
  QTimer timer_;
  std::optional<CaptureCandidate> target_;
  std::unique_ptr<SharedWindowFollower> follower_;
  std::unique_ptr<MarkupCardWindow> request_;
  std::vector<std::unique_ptr<MarkupCardWindow>> notices_;
  bool requestFailed_ = false;
  bool noticesFailed_ = false;
};

}  // namespace pelmorant
