// The Markup hosting block of the main view model: the host session fed with every relay message
// and its outbox sent, the host's answers and commands, the guest list, the leave notices and the
// request card's row, the pictures started for the first guest let in, what the host's Screen Ink
// shows of the guests, and the end of a session.
#include <algorithm>

#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {

void MainViewModel::SetMarkupServices(std::shared_ptr<IMarkupRelay> relay, std::shared_ptr<IMarkupPictures> pictures) {
  CheckThread("SetMarkupServices");
  markupHost_.Relay = std::move(relay);
  markupHost_.Pictures = std::move(pictures);
  // Joining uses the same relay as hosting, so both commands depend on this call.
  Notify({"CanStartMarkup", "CanJoinMarkup"});
}

bool MainViewModel::CanStartMarkup() const {
  CheckThread("CanStartMarkup");
  const std::optional<MarkupGuestSide>& guest = markupGuest_.Side;
  // Hosting and being a guest exclude each other. A guest side that has ended is kept for its last
  // picture and doesn't stand in the way.
  return markupHost_.Relay && !markupHost_.Current && (!guest || guest->Phase() == GuestPhase::Ended);
}

bool MainViewModel::IsMarkupOn() const {
  CheckThread("IsMarkupOn");
  return markupHost_.Session.has_value();
}

const std::string& MainViewModel::MarkupStatus() const {
  CheckThread("MarkupStatus");
  return markupHost_.Status;
}

std::string MainViewModel::MarkupCode() const {
  CheckThread("MarkupCode");
  // Empty without a session, and also with one whose code the relay has not given yet.
  return markupHost_.Session ? markupHost_.Session->Code().value_or("") : "";
}

std::string MainViewModel::MarkupLink() const {
  CheckThread("MarkupLink");
  return markupHost_.Session ? markupHost_.Session->Link().value_or("") : "";
}

const std::shared_ptr<MainViewModel::MarkupGuestList>& MainViewModel::MarkupGuests() const {
  CheckThread("MarkupGuests");
  return markupHost_.Guests;
}

const std::shared_ptr<MainViewModel::MarkupNoticeList>& MainViewModel::MarkupNotices() const {
  CheckThread("MarkupNotices");
  return markupHost_.Notices;
}

std::shared_ptr<MarkupGuestRow> MainViewModel::MarkupRequest() const {
  CheckThread("MarkupRequest");
  const auto& rows = markupHost_.Guests->Items();
  // Gives the first waiting guest or null. When that one is answered, RefreshMarkupGuests
  // announces this property again and the next request takes its place.
  const auto waiting = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row->IsWaiting(); });
  return waiting == rows.end() ? nullptr : *waiting;
}

MarkupSession* MainViewModel::HostSession() {
  CheckThread("HostSession");
  return markupHost_.Session ? &*markupHost_.Session : nullptr;
}

const std::optional<CaptureCandidate>& MainViewModel::MarkupTarget() const {
  CheckThread("MarkupTarget");
  return markupHost_.Target;
}

std::string MainViewModel::BubbleMarkupBadge() const {
  CheckThread("BubbleMarkupBadge");
  // No session is passed as nullopt, which keeps it apart from a session with an empty guest list.
  if (!markupHost_.Session) return BubbleBadgeText(std::nullopt);
  return BubbleBadgeText(markupHost_.Session->Guests());
}

std::vector<InkColor> MainViewModel::GuestColors() const {
  CheckThread("GuestColors");
  return markupHost_.Session ? markupHost_.Session->GuestColors() : std::vector<InkColor>{};
}

// Creates the session on first use, whether StartMarkupAsync or the first relay message gets here
// first. The starting roster is recorded as already sent, so SendRoster stays silent until it
// differs.
MarkupSession& MainViewModel::MarkupNow() {
  if (!markupHost_.Session) {
    markupHost_.Session.emplace(screenInk_.PenColor);
    markupHost_.LastRoster = markupHost_.Session->Roster();
  }
  return *markupHost_.Session;
}

void MainViewModel::ReceiveMarkup(const std::string& text) {
  MarkupSession& session = MarkupNow();
  // Receive may queue answers as well as report changes. The final SendMarkup sends those that
  // ApplyMarkup has not already sent on its way.
  ApplyMarkup(session, session.Receive(text, clock_->UtcNow()));
  SendMarkup();
}

// Turns the reported changes into messages, lists and events. The order matters for a returned
// guest: roster first, then the catch-up, then the host's ink and the pictures.
void MainViewModel::ApplyMarkup(MarkupSession& session, MarkupChange changes) {
  const bool returned = HasChange(changes, MarkupChange::Returned);
  if (HasChange(changes, MarkupChange::Session)) {
    Set(markupHost_.Status, std::string("Guests can join with the link or the code."), "MarkupStatus");
    Notify({"MarkupCode", "MarkupLink"});
    HostInkMirrorChanged.Raise(true);
  }
  // Forgetting the last roster makes SendRoster send it even if it is unchanged, because the
  // returned guest has lost what was sent before.
  if (returned) markupHost_.LastRoster.reset();
  if (HasChange(changes, MarkupChange::Guests)) {
    RefreshMarkupGuests();
    SendRoster();
  }
  if (returned) {
    session.CatchUp(session.ReturnedGuest());
    SendMarkup();
  }
  if (HasChange(changes, MarkupChange::Notices)) RefreshMarkupNotices();
  if (returned) {
    HostInkMirrorChanged.Raise(true);
    // This can call EndMarkup, which destroys the object that session refers to. The reference
    // must not be used below without the test that follows.
    PicturesForNewcomer();
    // The pictures may have ended the session.
    if (!markupHost_.Session) return;
  }
  if (HasChange(changes, MarkupChange::Markup)) GuestMarkupChanged.Raise(session.Markup());
  if (HasChange(changes, MarkupChange::Overlay)) GuestOverlayChanged.Raise(session.Overlay());
  if (HasChange(changes, MarkupChange::Moments)) GuestMomentsArrived.Raise(session.TakeMoments());
}

// Shared end of the host's commands. They report only whether something changed, so all the lists
// and events they could affect are brought up to date here.
void MainViewModel::SentAndApplied(bool changed) {
  if (!changed || !markupHost_.Session) return;
  SendMarkup();
  ApplyMarkup(*markupHost_.Session, MarkupChange::Guests | MarkupChange::Markup | MarkupChange::Overlay |
                                        MarkupChange::Moments | MarkupChange::Notices);
}

void MainViewModel::SetGuestCanDraw(std::int32_t id, bool canDraw) {
  CheckThread("SetGuestCanDraw");
  // Without a session the expression is false and SentAndApplied returns at once.
  SentAndApplied(markupHost_.Session && markupHost_.Session->SetCanDraw(id, canDraw));
}

void MainViewModel::ClearGuest(std::int32_t id) {
  CheckThread("ClearGuest");
  SentAndApplied(markupHost_.Session && markupHost_.Session->Clear(id));
}

void MainViewModel::RemoveGuest(std::int32_t id) {
  CheckThread("RemoveGuest");
  SentAndApplied(markupHost_.Session && markupHost_.Session->Remove(id, clock_->UtcNow()));
}

void MainViewModel::ClearAllMarkup() {
  CheckThread("ClearAllMarkup");
  SentAndApplied(markupHost_.Session && markupHost_.Session->ClearAll());
}

void MainViewModel::DenyGuest(std::int32_t id) {
  CheckThread("DenyGuest");
  // Deny returns false if there was nothing to refuse, and then nothing is sent or rebuilt.
  if (!markupHost_.Session || !markupHost_.Session->Deny(id)) return;
  SendMarkup();
  RefreshMarkupGuests();
}

void MainViewModel::CloseMarkupNotice(std::int32_t id) {
  CheckThread("CloseMarkupNotice");
  if (markupHost_.Session && markupHost_.Session->CloseNotice(id)) RefreshMarkupNotices();
}

void MainViewModel::AllowGuest(std::int32_t id) {
  CheckThread("AllowGuest");
  if (!markupHost_.Session) return;
  MarkupSession& session = *markupHost_.Session;
  // The guest's colour must differ from the host's pen as it is now.
  session.SetHostColor(screenInk_.PenColor);
  if (!session.Allow(id)) return;
  // SendRoster writes straight to the connection, past the outbox. Sending the outbox first makes
  // the guest's admission arrive before the roster that includes them, and the catch-up comes
  // after both.
  SendMarkup();
  RefreshMarkupGuests();
  SendRoster();
  session.CatchUp(id);
  SendMarkup();
  HostInkMirrorChanged.Raise(true);
  // Last, because a failed start of the pictures ends the whole session.
  PicturesForNewcomer();
}

void MainViewModel::ExpireMarkupRequests() {
  CheckThread("ExpireMarkupRequests");
  // Expire compares the waiting requests with the current time, so this has to be called
  // regularly; most calls find nothing and return here.
  if (!markupHost_.Session || !markupHost_.Session->Expire(clock_->UtcNow())) return;
  SendMarkup();
  RefreshMarkupGuests();
  RefreshMarkupNotices();
}

void MainViewModel::SendMarkup() {
  CheckThread("SendMarkup");
  // The outbox is taken only if there is a connection to send it on, so messages queued earlier
  // are kept and not lost.
  if (!markupHost_.Session || !markupHost_.Connection) return;
  for (std::string& message : markupHost_.Session->TakeOutbox()) markupHost_.Connection->Send(std::move(message));
}

void MainViewModel::SendRoster() {
  if (!markupHost_.Session || !markupHost_.Connection) return;
  std::string roster = markupHost_.Session->Roster();
  // An empty roster is not sent, and neither is one equal to the last, so callers may call this
  // after any change to the guests or the pen.
  if (roster.empty() || roster == markupHost_.LastRoster) return;
  markupHost_.LastRoster = roster;
  markupHost_.Connection->Send(std::move(roster));
}

void MainViewModel::SendHostInk(const std::vector<std::string>& messages) {
  CheckThread("SendHostInk");
  const std::optional<MarkupSession>& session = markupHost_.Session;
  // Ink goes out only between the arrival of the code and the stop. Messages outside that time are
  // dropped, not queued; a newcomer gets the ink when HostInkMirrorChanged is raised for them.
  if (!session || session->Stopped() || !session->Code() || !markupHost_.Connection) return;
  for (const std::string& message : messages) markupHost_.Connection->Send(message);
}

void MainViewModel::MarkupPenChanged() {
  CheckThread("MarkupPenChanged");
  if (!markupHost_.Session) return;
  // The session gets the new colour first, as the roster is built from it.
  markupHost_.Session->SetHostColor(screenInk_.PenColor);
  SendRoster();
}

void MainViewModel::PicturesForNewcomer() {
  // Without a chosen target there is nothing to picture: the session goes on without pictures.
  if (!markupHost_.Feed && markupHost_.Pictures && markupHost_.Connection && markupHost_.Target) {
    // One feed serves the whole session. It starts with the first guest let in, and later
    // newcomers find it running and are only announced to it through Admitted.
    MarkupPictureFeedResult started = markupHost_.Pictures->Start(markupHost_.Connection, markupHost_.Target);
    if (!started.Ok()) {
      // Ends the session and clears the connection, so callers must look at markupHost_.Session
      // again before using it.
      EndMarkup("Could not start Markup: " + *started.Error());
      return;
    }
    markupHost_.Feed = started.Value();
  }
  if (markupHost_.Feed) markupHost_.Feed->Admitted();
}

void MainViewModel::RefreshMarkupGuests() {
  std::vector<MarkupGuest> guests = markupHost_.Session ? markupHost_.Session->Guests() : std::vector<MarkupGuest>{};
  // Waiting guests move to the front and both groups keep their order: A in, B waiting, C in, D
  // waiting becomes B, D, A, C. MarkupRequest thus finds the request that comes first in the
  // session's list.
  std::stable_partition(guests.begin(), guests.end(),
                        [](const MarkupGuest& guest) { return guest.State == GuestState::Waiting; });
  const MarkupGuestRow::Actions actions{
      .Allow = [this](std::int32_t id) { AllowGuest(id); },
      .Deny = [this](std::int32_t id) { DenyGuest(id); },
      .Remove = [this](std::int32_t id) { RemoveGuest(id); },
      .SetCanDraw = [this](std::int32_t id, bool canDraw) { SetGuestCanDraw(id, canDraw); },
      .Clear = [this](std::int32_t id) { ClearGuest(id); },
  };
  std::vector<std::shared_ptr<MarkupGuestRow>> rows;
  rows.reserve(guests.size());
  for (MarkupGuest& guest : guests) rows.push_back(std::make_shared<MarkupGuestRow>(std::move(guest), actions));
  markupHost_.Guests->Reset(std::move(rows));
  // A guest's arrival or departure changes which colours are taken, so the pen choices are marked
  // again with each rebuild.
  RefreshPenColors();
  Notify({"BubbleMarkupBadge", "MarkupRequest"});
}

void MainViewModel::RefreshMarkupNotices() {
  std::vector<MarkupNotice> notices =
      markupHost_.Session ? markupHost_.Session->Notices() : std::vector<MarkupNotice>{};
  // With nothing shown and nothing to show, the view is not disturbed.
  if (notices.empty() && markupHost_.Notices->Count() == 0) return;
  std::vector<std::shared_ptr<MarkupNoticeRow>> rows;
  rows.reserve(notices.size());
  for (MarkupNotice& notice : notices) {
    rows.push_back(std::make_shared<MarkupNoticeRow>(
        std::move(notice), [this](std::int32_t id) { CloseMarkupNotice(id); },
        [this](std::int32_t id) { ClearGuest(id); }));
  }
  // A new list object is made and announced, instead of resetting the old one as for the guests. A
  // view still holding the old list sees it unchanged.
  auto list = std::make_shared<MarkupNoticeList>();
  list->Reset(std::move(rows));
  markupHost_.Notices = std::move(list);
  Notify("MarkupNotices");
}

void MainViewModel::RefreshPenColors() {
  const std::vector<InkColor> taken = GuestColors();
  for (const auto& choice : penColors_->Items()) {
    // A colour is in use exactly when a guest has it now, so colours of guests who left are
    // released in the same pass.
    choice->SetInUse(std::find(taken.begin(), taken.end(), choice->Color()) != taken.end());
  }
}

void MainViewModel::NotifyMarkup() {
  Notify({"CanStartMarkup", "CanJoinMarkup", "IsMarkupOn", "MarkupCode", "MarkupLink", "BubbleMarkupBadge"});
}

// Works at each stage of hosting. While the picker is open there is no session yet, and EndMarkup
// alone closes it.
void MainViewModel::StopMarkup() {
  CheckThread("StopMarkup");
  if (!markupHost_.Current) return;
  std::vector<std::int32_t> ids;
  if (markupHost_.Session) {
    // The ids are collected before Stop, so they don't depend on what Stop leaves in the guest
    // list.
    for (const MarkupGuest& guest : markupHost_.Session->Guests()) ids.push_back(guest.Id);
    markupHost_.Session->Stop();
    // The farewell must go out now, because EndMarkup disposes the connection.
    SendMarkup();
  }
  EndMarkup("", std::move(ids));
}

// The common end for a stop, a failure and a session closed by the relay. Callers that have not
// collected the guests' ids leave clearedIds out, and they are read from the session before it is
// reset.
void MainViewModel::EndMarkup(std::string status, std::optional<std::vector<std::int32_t>> clearedIds) {
  const bool hadSession = markupHost_.Session.has_value();
  if (!clearedIds) {
    clearedIds.emplace();
    if (hadSession) {
      for (const MarkupGuest& guest : markupHost_.Session->Guests()) clearedIds->push_back(guest.Id);
    }
  }
  // The feed was started on the connection, so it is disposed first.
  if (const auto feed = std::exchange(markupHost_.Feed, nullptr)) feed->Dispose();
  if (const auto connection = std::exchange(markupHost_.Connection, nullptr)) connection->Dispose();
  markupHost_.Session.reset();
  // From here on, callbacks and waits of this attempt no longer match and do nothing.
  markupHost_.Current.reset();
  markupHost_.LastRoster.reset();

  markupHost_.Guests->Clear();
  RefreshMarkupNotices();
  RefreshPenColors();
  Notify("MarkupRequest");
  Set(markupHost_.Status, std::move(status), "MarkupStatus");
  NotifyMarkup();

  // The events are raised after the state is cleared, so handlers that ask the view model find no
  // session. They are skipped if hosting ended before a session existed, as nothing of the guests
  // was shown then.
  if (hadSession) {
    GuestMarkupChanged.Raise(EmptyGuestList<GuestStroke>());
    GuestOverlayChanged.Raise(GuestOverlay::Empty());
    GuestMoments cleared;
    // Names every guest whose markup has to disappear, so that listeners can remove what they hold
    // under these ids.
    cleared.Cleared = std::make_shared<const std::vector<std::int32_t>>(std::move(*clearedIds));
    GuestMomentsArrived.Raise(cleared);
    HostInkMirrorChanged.Raise(false);
  }
  EndMarkupTarget();
}

void MainViewModel::EndMarkupTarget() {
  // Completing the choice with nothing lets PickMarkupTargetAsync finish. StartMarkupAsync then
  // sees that its attempt is no longer current and returns without ending anything twice.
  if (const auto picker = std::exchange(markupHost_.Picker, nullptr)) picker->Choice().Complete(std::nullopt);
  // The change is announced only if a target was set, so ending twice or ending before a choice
  // raises no event.
  if (markupHost_.Target) {
    markupHost_.Target.reset();
    MarkupTargetChanged.Raise(std::nullopt);
  }
}

}  // namespace pelmorant
