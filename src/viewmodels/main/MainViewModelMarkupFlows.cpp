// The Markup flows of the main view model that start and resume relay connections: hosting with
// the choice of what to share, joining as a guest, and a guest's coming back after a lost
// connection. Each holds the attempt it began with; what arrives for an attempt that is no longer
// current does nothing, and a connection that opens for one is disposed.
#include "model/core/ExceptionText.h"
#include "model/screen/ScreenTargets.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {
namespace {

// Disposes a connection that opened for an attempt that is no longer current.
void DisposeLate(MarkupConnectionResult& connected) {
  if (connected.Ok() && connected.Value()) connected.Value()->Dispose();
}

}  // namespace

// Runs hosting from the choice of target to an open connection. Each wait is followed by a
// comparison with markupHost_.Current, since StopMarkup or a new start may have happened
// meanwhile.
Task<> MainViewModel::StartMarkupAsync() {
  CheckThread("StartMarkupAsync");
  if (!CanStartMarkup()) co_return;
  const auto self = shared_from_this();
  // An attempt is only an identity: it is compared by pointer and its content is not read here.
  // Setting it as Current also makes CanStartMarkup false, so a second start is refused even while
  // the picker is open.
  const auto attempt = std::make_shared<const Attempt>();
  markupHost_.Current = attempt;
  NotifyMarkup();
  try {
    Task<MarkupPick> picking = PickMarkupTargetAsync(attempt);
    const MarkupPick pick = co_await std::move(picking);
    if (markupHost_.Current != attempt) co_return;
    // The user closed the picker without choosing. EndMarkup with an empty status returns the
    // block to idle without showing an error.
    if (!pick.GoOn) {
      EndMarkup("");
      co_return;
    }
    Set(markupHost_.Status, std::string("Connecting to the relay\xE2\x80\xA6"), "MarkupStatus");

    // The handler runs later on the UI thread and checks the attempt there, so text still queued
    // when a session ends can't create a new one through MarkupNow.
    MarkupTextReceived text = PostingToUi<std::string>([attempt](MainViewModel& vm, std::string received) {
      if (vm.markupHost_.Current == attempt) vm.ReceiveMarkup(received);
    });
    MarkupHostEnded ended = PostingToUi<std::string>([attempt](MainViewModel& vm, std::string reason) {
      if (vm.markupHost_.Current == attempt) vm.EndMarkup("The Markup Session ended: " + reason);
    });
    Task<MarkupConnectionResult> connecting = markupHost_.Relay->HostAsync(std::move(text), std::move(ended), {});
    MarkupConnectionResult connected = co_await std::move(connecting);
    // The attempt is compared after this hop, because Current is changed on the UI thread and
    // could change again before the coroutine gets there.
    co_await ResumeOn(*ui_);
    if (markupHost_.Current != attempt) {
      DisposeLate(connected);
      co_return;
    }
    if (!connected.Ok()) {
      EndMarkup("Could not start Markup: " + *connected.Error());
      co_return;
    }
    // Stored before any session message is sent, since SendMarkup and SendRoster do nothing
    // without a connection. If relay text was handled first, the session already exists and
    // MarkupNow returns that one.
    markupHost_.Connection = connected.Value();
    // The relay speaks first, with "room"; nothing is sent before it.
    MarkupNow();
    NotifyMarkup();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // A failure belonging to an older attempt is dropped here, as ending now would tear down the
    // session that replaced it.
    if (markupHost_.Current == attempt) EndMarkup("Could not start Markup: " + ExceptionMessage(failure));
  }
}

// Has three outcomes. Without a screen service hosting goes on with no target, a closed picker
// gives GoOn false, and a choice gives the candidate with GoOn true.
Task<MainViewModel::MarkupPick> MainViewModel::PickMarkupTargetAsync(std::shared_ptr<const Attempt> attempt) {
  const std::shared_ptr<IScreenCapture> service = screen_.Service;
  if (!service) co_return MarkupPick{std::nullopt, true};
  const std::vector<CaptureCandidate> candidates = service->ListTargets();
  std::optional<ScreenTarget> remembered;
  if (preferences_ && preferences_->MarkupTarget) remembered = preferences_->MarkupTarget->Valid();
  const auto picker =
      std::make_shared<CapturePickerViewModel>(candidates, remembered, "Choose what to share", "Share", false);
  // Kept in the state so that EndMarkupTarget can complete the choice with nothing. Without that,
  // stopping while the picker is open would leave this coroutine waiting.
  markupHost_.Picker = picker;
  service->ShowPicker(picker);
  Task<std::optional<CaptureCandidate>> wait = picker->Choice().WaitAsync(*ui_);
  const std::optional<CaptureCandidate> chosen = co_await std::move(wait);
  // Clears only the picker this call created; after a stop and a new start the field may already
  // hold the next one.
  if (markupHost_.Picker == picker) markupHost_.Picker.reset();
  if (!chosen || markupHost_.Current != attempt) co_return MarkupPick{std::nullopt, false};

  const std::optional<CaptureCandidate> found = ScreenTargets::Find(chosen->Target, candidates);
  // The target is remembered only if looking it up among the listed candidates leads back to the
  // very candidate chosen. Otherwise none is saved, which also removes an older remembered target.
  SavePreference(&AppPreferences::MarkupTarget,
                 found && *found == *chosen ? std::optional<ScreenTarget>(chosen->Target) : std::nullopt);
  markupHost_.Target = chosen;
  MarkupTargetChanged.Raise(chosen);
  co_return MarkupPick{chosen, true};
}

Task<> MainViewModel::JoinMarkupAsync() {
  CheckThread("JoinMarkupAsync");
  if (!CanJoinMarkup()) co_return;
  const auto self = shared_from_this();
  const auto attempt = std::make_shared<const Attempt>();
  MarkupGuestState& guest = markupGuest_;
  guest.Current = attempt;
  // Replaces the side of an earlier, ended session, which CanJoinMarkup allows. The resets below
  // drop what belonged to it, among them a "got" still owed for its last picture.
  guest.Side.emplace(guest.Name);
  guest.Picture.reset();
  guest.Acknowledge = false;
  guest.Drawing = false;
  // With the last colours emptied, the first palette of the new session counts as a change in
  // RefreshGuest and its rows are built.
  guest.LastColours.clear();
  RefreshGuest();
  Task<MarkupConnectionResult> connecting = markupHost_.Relay->JoinAsync(
      guest.JoinCode, GuestTextHandler(attempt), GuestPictureHandler(attempt), GuestClosedHandler(attempt), {});
  Task<> connect = ConnectGuestAsync(attempt, std::move(connecting));
  co_await std::move(connect);
}

// Unlike a join, this leaves Side and Picture untouched, so the guest keeps seeing the last
// picture while the relay resumes the session.
Task<> MainViewModel::ComeBackAsync(std::string session) {
  const auto self = shared_from_this();
  const auto attempt = std::make_shared<const Attempt>();
  // Besides marking the callbacks as current, this keeps TryToComeBack from starting another
  // attempt on the following ticks.
  markupGuest_.Current = attempt;
  Task<MarkupConnectionResult> connecting = markupHost_.Relay->ResumeAsync(
      std::move(session), GuestTextHandler(attempt), GuestPictureHandler(attempt), GuestClosedHandler(attempt), {});
  Task<> connect = ConnectGuestAsync(attempt, std::move(connecting));
  co_await std::move(connect);
}

Task<> MainViewModel::ConnectGuestAsync(std::shared_ptr<const Attempt> attempt,
                                        Task<MarkupConnectionResult> connecting) {
  // Only a starting value: it is overwritten by the awaited result or by the exception's message.
  // The hop to the UI thread stands after the catch block because co_await is not allowed inside a
  // handler.
  MarkupConnectionResult connected = MarkupConnectionResult::Fail("");
  try {
    connected = co_await std::move(connecting);
  } catch (...) {
    connected = MarkupConnectionResult::Fail(ExceptionMessage(std::current_exception()));
  }
  co_await ResumeOn(*ui_);
  MarkupGuestState& guest = markupGuest_;
  if (guest.Current != attempt || !guest.Side) {
    DisposeLate(connected);
    co_return;
  }
  if (!connected.Ok()) {
    // While reconnecting a failed attempt is silent; the next one follows a second later.
    if (guest.Side->Phase() != GuestPhase::Reconnecting) guest.Side->End(*connected.Error());
    // No attempt is under way any more, which lets CanJoinMarkup or TryToComeBack begin the next
    // one. The time below holds the latter back for one interval.
    guest.Current.reset();
    guest.NextComeBack = clock_->UtcNow() + kComeBackInterval;
  } else {
    // The connection goes in first, because SendGuest leaves the outbox alone while there is none.
    // Messages queued before this point go out now.
    guest.Connection = connected.Value();
    guest.Side->Connected();
    SendGuest();
  }
  RefreshGuest();
}

}  // namespace pelmorant
