/*
 * Carries a hosted Markup Session from the view model to Screen Ink and to cards on the shared
 * display. Attach subscribes to the view model's events, while property changes come in through
 * OnViewModelChanged. The update methods read the current request, notices and target afresh
 * instead of being handed them, so they can be called again at any time. The view model is held
 * weakly and locked at each use, and once the program quits the updates hide cards instead of
 * showing them.
 */
#include "Pelmorant.App/shell/MarkupShell.h"

#include "Pelmorant.App/services/SharedWindowFollower.h"
#include "Pelmorant.App/shell/ScreenInkShell.h"
#include "model/core/ExceptionText.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

constexpr int kRequestTimerMilliseconds = 250;

// Subscribes `handler` to `event` and gives what undoes it while the view model lives.
template <typename EventType, typename Handler>
std::function<void()> Subscribed(const std::shared_ptr<MainViewModel>& viewModel, EventType& event,
                                 Handler handler) {
  const SubscriptionToken token = event.Subscribe(std::move(handler));
  // The event is a member of the view model and is held by reference, so the token is given back
  // only while the lock proves the view model alive.
  return [weak = std::weak_ptr<MainViewModel>(viewModel), &event, token] {
    if (weak.lock()) event.Unsubscribe(token);
  };
}

}  // namespace

MarkupShell::MarkupShell(Setup setup) : setup_(std::move(setup)) {
  timer_.setInterval(kRequestTimerMilliseconds);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock()) viewModel->ExpireMarkupRequests();
  });
}

MarkupShell::~MarkupShell() {
  // Undone first, because the target handler captures this object and would otherwise reach into
  // parts already let go.
  for (const std::function<void()>& undo : unsubscribe_) undo();
  DisposeFollower();
  DisposeCards();
}

void MarkupShell::Attach(const std::shared_ptr<MainViewModel>& viewModel) {
  viewModel_ = viewModel;
  // The handlers keep this bare pointer, so Screen Ink must outlive the subscriptions.
  ScreenInkShell* ink = setup_.Ink;
  unsubscribe_.push_back(Subscribed(viewModel, viewModel->GuestMarkupChanged,
                                    [ink](const GuestList<GuestStroke>& strokes) { ink->ShowGuestMarkup(strokes); }));
  unsubscribe_.push_back(Subscribed(viewModel, viewModel->GuestOverlayChanged,
                                    [ink](const GuestOverlay& overlay) { ink->ShowGuestOverlay(overlay); }));
  unsubscribe_.push_back(Subscribed(viewModel, viewModel->GuestMomentsArrived,
                                    [ink](const GuestMoments& moments) { ink->AddGuestMoments(moments); }));
  unsubscribe_.push_back(
      Subscribed(viewModel, viewModel->HostInkMirrorChanged, [ink](bool on) { ink->MirrorHostInk(on); }));
  unsubscribe_.push_back(Subscribed(viewModel, viewModel->MarkupTargetChanged,
                                    [this](const std::optional<CaptureCandidate>& target) { TargetChanged(target); }));
  // A session may be on already, in which case no property change would come to start the timer.
  FollowTimer();
}

void MarkupShell::OnViewModelChanged(std::string_view property) {
  if (property == "MarkupRequest") {
    UpdateCard();
  } else if (property == "MarkupNotices") {
    UpdateNotices();
  } else if (property == "IsMarkupOn") {
    FollowTimer();
  }
}

void MarkupShell::FollowTimer() {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock();
  if (!viewModel) return;
  if (!viewModel->IsMarkupOn()) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    // Left alone while it runs, since starting a QTimer again would begin its interval anew.
    timer_.start();
  }
}

std::optional<ScreenArea> MarkupShell::SharedMonitor() const {
  if (!target_) return std::nullopt;
  return MarkupCardWindow::MonitorOf(target_->Handle, target_->Target);
}

void MarkupShell::UpdateCard() {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock();
  const std::shared_ptr<MarkupGuestRow> request = viewModel && !Quitting() ? viewModel->MarkupRequest() : nullptr;
  if (!request) {
    if (request_) request_->Hide();
    return;
  }
  // One failure turns the card off for the life of this object; hiding it, above, still works.
  if (requestFailed_) return;
  try {
    if (!request_) {
      request_ = std::make_unique<MarkupCardWindow>(
          "Request", "Pelmorant Markup request",
          [this](std::int32_t button) {
            // The card is made once and reused for later requests, so a press looks up the request
            // in force now. Button 0 is Allow and 1 is Deny, in the order given to Show.
            const std::shared_ptr<MainViewModel> model = viewModel_.lock();
            const std::shared_ptr<MarkupGuestRow> asking = model ? model->MarkupRequest() : nullptr;
            if (!asking) return;
            if (button == 0) {
              asking->Allow();
            } else if (button == 1) {
              asking->Deny();
            }
          },
          setup_.Cards);
    }
    request_->Show(request->RequestText(), {"Allow", "Deny"}, SharedMonitor(), false, 0);
  } catch (...) {
    requestFailed_ = true;
    if (request_) request_->Hide();
    Log("The Markup request card could not be shown, so requests are answered from the Guest list: " +
        DescribeException(std::current_exception()));
  }
}

void MarkupShell::UpdateNotices() {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock();
  if (noticesFailed_) return;
  const std::vector<std::shared_ptr<MarkupNoticeRow>> rows =
      viewModel && !Quitting() ? viewModel->MarkupNotices()->Items() : std::vector<std::shared_ptr<MarkupNoticeRow>>{};
  try {
    const std::optional<ScreenArea> monitor = rows.empty() ? std::nullopt : SharedMonitor();
    for (std::size_t index = 0; index < rows.size(); ++index) {
      // Cards are made on demand and reused by position. With two cards and three rows, index 2
      // equals the size and one card is added; if one row is left later, cards 1 and 2 are hidden
      // but kept.
      if (index == notices_.size()) {
        notices_.push_back(std::make_unique<MarkupCardWindow>(
            "Notice" + std::to_string(index), "Pelmorant Markup notice",
            [this, index](std::int32_t button) { PressNotice(index, button); }, setup_.Cards));
      }
      const std::vector<std::string> buttons =
          rows[index]->HasMarkup() ? std::vector<std::string>{"Clear markup", "Close"} : std::vector<std::string>{"Close"};
      notices_[index]->Show(rows[index]->Text(), buttons, monitor, true, static_cast<std::int32_t>(index));
    }
    for (std::size_t index = rows.size(); index < notices_.size(); ++index) notices_[index]->Hide();
  } catch (...) {
    noticesFailed_ = true;
    for (const auto& card : notices_) card->Hide();
    Log("Markup leave notices could not be shown; the Guest list still shows who left: " +
        DescribeException(std::current_exception()));
  }
}

void MarkupShell::PressNotice(std::size_t index, std::int32_t button) {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock();
  if (!viewModel) return;
  const auto& rows = viewModel->MarkupNotices()->Items();
  // The list may have become shorter since the card was shown.
  if (index >= rows.size()) return;
  // The copy keeps the row alive even if the call below takes it out of the list.
  const std::shared_ptr<MarkupNoticeRow> row = rows[index];
  // Button 0 means "Clear markup" on a notice with markup, but "Close" on one without, where it is
  // the sole button.
  if (button == 0 && row->HasMarkup()) {
    row->Clear();
  } else {
    row->Close();
  }
}

void MarkupShell::TargetChanged(const std::optional<CaptureCandidate>& target) {
  // Stored before the updates, which place their cards through SharedMonitor and so read it.
  target_ = target;
  UpdateCard();
  UpdateNotices();
  // The previous follower goes before the new place is published; left running, it could go on
  // reporting the earlier window's frame.
  DisposeFollower();
  ScreenInkShell* ink = setup_.Ink;
  if (!target) {
    ink->FollowTarget(std::nullopt, false);
  } else if (!target->Target.IsDisplay()) {
    follower_ = std::make_unique<SharedWindowFollower>(
        target->Handle, [ink](std::optional<InkRect> frame, bool hidden) { ink->FollowTarget(frame, hidden); },
        setup_.Log);
  } else {
    const ScreenTarget& display = target->Target;
    ink->FollowTarget(InkRect{static_cast<float>(display.X), static_cast<float>(display.Y),
                              static_cast<float>(display.Width), static_cast<float>(display.Height)},
                      false);
  }
}

void MarkupShell::DisposeFollower() {
  // The move empties the member before Dispose runs, so a second call finds nothing to do.
  if (const std::unique_ptr<SharedWindowFollower> follower = std::move(follower_)) follower->Dispose();
}

void MarkupShell::StopMarkup() {
  if (const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock()) viewModel->StopMarkup();
}

void MarkupShell::StopTimer() { timer_.stop(); }

// Called by the quit and again by the destructor, so a card's Dispose has to bear a second call.
void MarkupShell::DisposeCards() {
  if (request_) request_->Dispose();
  for (const auto& card : notices_) card->Dispose();
}

}  // namespace pelmorant
