/*
 * Runs the host's side of a Markup Session against a fake relay and a fake screen capture.
 * Starting picks a target first and then connects, and the session opens to guests when the relay
 * sends "room"; from there guests ask, are answered, draw, leave and return. The tests compare the
 * messages sent to the relay with the lists, badges and recorded events on the host's side.
 * Several of them stop the session in the middle of a step, where an answer that comes late must
 * not bring it back.
 */
#include <gtest/gtest.h>

#include "model/ink/InkWheel.h"
#include "support/CaptureCandidateMakers.h"
#include "viewmodels/main/MarkupViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class MarkupHostTest : public MarkupViewModelTest {};

// The picker comes before the relay, so cancelling makes no relay call and leaves no status. An
// unreachable relay makes one call and keeps its reason. Both end with no target and with the
// start open again.
TEST_F(MarkupHostTest, AStartThatDoesNotReachARunningSessionLeavesItsStatus) {
  struct Case {
    const char* name;
    bool cancelPick;
    std::optional<std::string> connectFailure;
    std::string status;
    std::size_t relayCalls;
  } cases[] = {
      {"picker cancelled", true, std::nullopt, "", 0},
      {"relay unreachable", false, "Could not reach the relay at ws://127.0.0.1:9/ (refused).",
       "Could not start Markup: Could not reach the relay at ws://127.0.0.1:9/ (refused).", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fake relay, so its calls are dropped to make the expected count belong
    // to this case.
    relay_->calls.clear();
    capture_->cancelPick = c.cancelPick;
    relay_->failure = c.connectFailure;
    Run(vm_->StartMarkupAsync());
    EXPECT_EQ(vm_->MarkupStatus(), c.status);
    EXPECT_EQ(relay_->calls.size(), c.relayCalls);
    EXPECT_FALSE(vm_->IsMarkupOn());
    EXPECT_TRUE(vm_->CanStartMarkup());
    EXPECT_FALSE(vm_->MarkupTarget());
  }
}

// Goes through the states in order: on but not joinable, open after "room", and ended by the
// relay. The code stays empty until "room" brings it.
TEST_F(MarkupHostTest, TheRoomOpensThenTheRelaysEndEndsTheSession) {
  FakeMarkupConnection& connection = Host(false);
  EXPECT_TRUE(vm_->IsMarkupOn());
  EXPECT_FALSE(vm_->CanStartMarkup());
  EXPECT_EQ(vm_->MarkupStatus(), "Connecting to the relay\xE2\x80\xA6");
  EXPECT_EQ(vm_->MarkupCode(), "");
  // Nothing goes out before the relay's "room".
  EXPECT_TRUE(connection.Sent().empty());
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "Sharing \xC2\xB7 0 guests");

  FromRelay(kRoom);
  EXPECT_EQ(vm_->MarkupStatus(), "Guests can join with the link or the code.");
  EXPECT_EQ(vm_->MarkupCode(), "ABC234");
  EXPECT_EQ(vm_->MarkupLink(), "https://relay/j/ABC234");
  // One true when the room opens and one false when the session ends; the target is announced in
  // the same way and ends as nullopt.
  EXPECT_EQ(mirror_, std::vector<bool>{true});
  ASSERT_EQ(targets_.size(), 1u);
  EXPECT_EQ(targets_[0], FakeScreenCapture::kDisplay);

  relay_->Last().Ended("the relay closed the connection");
  ui_->RunPending();
  EXPECT_EQ(vm_->MarkupStatus(), "The Markup Session ended: the relay closed the connection");
  EXPECT_FALSE(vm_->IsMarkupOn());
  EXPECT_TRUE(vm_->CanStartMarkup());
  EXPECT_TRUE(connection.Disposed());
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "");
  EXPECT_EQ(mirror_, (std::vector<bool>{true, false}));
  EXPECT_EQ(targets_.back(), std::nullopt);
}

// Stopping must not leave the start waiting for a choice that will never come.
TEST_F(MarkupHostTest, StoppingWhilePickingEndsThePickerWithNone) {
  capture_->holdPick = true;
  bool done = false;
  StartInBackground(vm_->StartMarkupAsync(), done);
  ASSERT_TRUE(capture_->shownPicker);
  EXPECT_EQ(capture_->shownPicker->Title(), "Choose what to share");
  EXPECT_EQ(capture_->shownPicker->ConfirmText(), "Share");
  EXPECT_FALSE(vm_->CanStartMarkup());

  vm_->StopMarkup();
  // The choice is complete as soon as StopMarkup returns. The UI loop then lets the waiting start
  // finish, and waiting for done also keeps that local alive for as long as it is needed.
  EXPECT_TRUE(capture_->shownPicker->Choice().IsCompleted());
  ui_->RunUntil([&] { return done; });
  EXPECT_TRUE(relay_->calls.empty());
  EXPECT_TRUE(vm_->CanStartMarkup());
  EXPECT_EQ(vm_->MarkupStatus(), "");
}

// The relay's answer is held back, the session is stopped, and then the connection arrives. Its
// late "room" must change nothing: no code, no status and no mirror event.
TEST_F(MarkupHostTest, AConnectionThatOpensAfterTheStopIsDisposedAndNeverRead) {
  relay_->hold = true;
  bool done = false;
  StartInBackground(vm_->StartMarkupAsync(), done);
  ASSERT_EQ(relay_->calls.size(), 1u);
  vm_->StopMarkup();
  relay_->Answer(relay_->Last());
  ui_->RunUntil([&] { return done; });
  EXPECT_TRUE(relay_->Last().Connection->Disposed());
  FromRelay(kRoom);
  EXPECT_FALSE(vm_->IsMarkupOn());
  EXPECT_EQ(vm_->MarkupCode(), "");
  EXPECT_EQ(vm_->MarkupStatus(), "");
  EXPECT_TRUE(mirror_.empty());
}

// "guests" is the roster message. It follows "allow" when someone is let in, and goes out once
// more when a guest who left comes back.
TEST_F(MarkupHostTest, TheRosterGoesOutWhenItChangesAndAgainOnlyAfterAComeback) {
  FakeMarkupConnection& connection = Host();
  AsksToJoin(1, "Ann");
  ASSERT_TRUE(vm_->MarkupRequest());
  EXPECT_EQ(vm_->MarkupRequest()->RequestText(), "Ann (unverified) wants to mark up your screen");
  vm_->AllowGuest(1);
  EXPECT_EQ(SentKinds(connection), (std::vector<std::string>{"allow", "guests"}));
  EXPECT_FALSE(vm_->MarkupRequest());
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "Sharing \xC2\xB7 1 guest");

  // The same roster is not sent again.
  vm_->MarkupPenChanged();
  vm_->ExpireMarkupRequests();
  EXPECT_TRUE(SentKinds(connection).empty());

  FromRelay(FromGuest(1, R"("t":"bye")"));
  connection.TakeSent();
  mirror_.clear();
  FromRelay(FromGuest(1, R"("t":"back")"));
  const std::vector<std::string> kinds = SentKinds(connection);
  // Counts the roster messages instead of comparing the whole list, since a comeback may send
  // other kinds as well.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "guests"), 1) << ::testing::PrintToString(kinds);
  EXPECT_EQ(mirror_, std::vector<bool>{true});
  // One feed for the session; each newcomer and each comeback sends a picture at once.
  ASSERT_EQ(pictures_->feeds.size(), 1u);
  // The two are the first admission and the comeback; both go through the same feed.
  EXPECT_EQ(pictures_->feeds[0]->admitted, 2);
}

// The two Notes windows have the same title and program, so the first is shared but nothing is
// stored in the preferences. The Mail window stands alone and its target is stored.
TEST_F(MarkupHostTest, AnAmbiguousTargetIsSharedButNotRemembered) {
  const CaptureCandidate first = WindowCandidate(11, "Notes", "notes");
  const CaptureCandidate second = WindowCandidate(12, "Notes", "notes");
  const CaptureCandidate alone = WindowCandidate(13, "Mail", "mail");
  struct Case {
    const char* name;
    std::vector<CaptureCandidate> targets;
    std::optional<ScreenTarget> remembered;
  } cases[] = {
      {"two windows of one program", {first, second}, std::nullopt},
      {"one window", {alone}, alone.Target},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capture_->targets = c.targets;
    Run(vm_->StartMarkupAsync());
    EXPECT_EQ(vm_->MarkupTarget(), c.targets.front());
    EXPECT_EQ(targets_.back(), c.targets.front());
    ASSERT_TRUE(vm_->Preferences());
    EXPECT_EQ(vm_->Preferences()->MarkupTarget, c.remembered);
    // A new start is possible only after the running session has ended, so each case closes its
    // own.
    vm_->StopMarkup();
  }
}

// Eleven guests take every colour except the host's pen, so no wheel step has anywhere to go.
// Stopping frees all the colours.
TEST_F(MarkupHostTest, WithEveryOtherColourTakenTheWheelStaysAndTheGuestsColoursAreRefused) {
  Host();
  for (std::int32_t id = 1; id <= 11; ++id) LetIn(id);
  EXPECT_EQ(vm_->GuestColors().size(), 11u);
  const InkColor pen = vm_->ScreenInk().PenColor;
  // Being in use means being held by a guest, so the host's own colour is the one choice not
  // marked.
  for (const auto& choice : vm_->PenColors()->Items()) EXPECT_EQ(choice->InUse(), choice->Color() != pen);

  vm_->StepScreenInk(InkWheel::Colour, 1, false);
  vm_->StepScreenInk(InkWheel::Colour, -3, false);
  EXPECT_EQ(vm_->ScreenInk().PenColor, pen);
  vm_->SetPenColorIndex(static_cast<std::int32_t>(vm_->GuestColors().front()));
  EXPECT_EQ(vm_->ScreenInk().PenColor, pen);

  vm_->StopMarkup();
  for (const auto& choice : vm_->PenColors()->Items()) EXPECT_FALSE(choice->InUse());
}

// With the pen on Blue, the three guests receive Red, Yellow and Green. The pen can then take none
// of these, neither by direct choice nor by the wheel.
TEST_F(MarkupHostTest, AGuestsColourIsRefusedToThePenAndTheWheelStepsPastTheGuestsColours) {
  vm_->SetPenColorIndex(static_cast<std::int32_t>(InkColor::Blue));
  Host();
  // Guests take the first colours the host's pen leaves free.
  for (std::int32_t id = 1; id <= 3; ++id) LetIn(id);
  ASSERT_EQ(vm_->GuestColors(), (std::vector{InkColor::Red, InkColor::Yellow, InkColor::Green}));
  // Empties the record of raised properties, so that what follows comes from the refused choice.
  TakeRaised();
  vm_->SetPenColorIndex(static_cast<std::int32_t>(InkColor::Green));
  EXPECT_EQ(vm_->ScreenInk().PenColor, InkColor::Blue);
  EXPECT_TRUE(TakeRaised().empty());
  ui_->RunPending();
  // The refusal is announced later, so that the control reads the pen back.
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{"PenColorIndex"});

  // One step back from Blue reaches Grey, and one step forward from Grey returns to Blue, so both
  // directions pass over the guests' colours in the same way.
  const struct Case {
    InkColor From;
    std::int32_t Steps;
    InkColor To;
  } cases[] = {
      {InkColor::Blue, -1, InkColor::Grey},
      {InkColor::Grey, 1, InkColor::Blue},
      {InkColor::Blue, 2, InkColor::White},
  };
  for (const Case& c : cases) {
    vm_->SetPenColorIndex(static_cast<std::int32_t>(c.From));
    vm_->StepScreenInk(InkWheel::Colour, c.Steps, false);
    EXPECT_EQ(vm_->ScreenInk().PenColor, c.To) << static_cast<int>(c.From) << " by " << c.Steps;
  }
}

// "end" has to be queued before the connection is disposed, or the guests would not be told. No
// pending UI work is run after the stop, so the marks must be gone when StopMarkup returns.
TEST_F(MarkupHostTest, StopQueuesEndBeforeTheCloseAndClearsTheGuestsMarksAtOnce) {
  FakeMarkupConnection& connection = Host();
  LetIn(1);
  LetIn(2);
  FromRelay(FromGuest(1, Down(1)));
  ASSERT_FALSE(markup_.empty());
  EXPECT_EQ(markup_.back()->size(), 1u);
  connection.TakeSent();
  moments_.clear();

  vm_->StopMarkup();
  EXPECT_EQ(connection.Sent(), std::vector<std::string>{R"({"t":"end"})"});
  EXPECT_TRUE(connection.Disposed());
  EXPECT_TRUE(markup_.back()->empty());
  EXPECT_EQ(overlays_.back(), GuestOverlay::Empty());
  ASSERT_EQ(moments_.size(), 1u);
  // Both guests are listed as cleared, although guest 2 never drew anything.
  EXPECT_EQ(*moments_[0].Cleared, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(mirror_.back(), false);
  EXPECT_TRUE(pictures_->feeds[0]->disposed);
  EXPECT_EQ(vm_->MarkupGuests()->Count(), 0u);
  EXPECT_EQ(vm_->MarkupStatus(), "");
  EXPECT_TRUE(vm_->CanStartMarkup());
}

// Uses the objects in the lists as the window does, and checks that each action sends its message
// and updates the lists.
TEST_F(MarkupHostTest, TheHostsAnswersAndCommandsReachTheGuestsAndTheLists) {
  FakeMarkupConnection& connection = Host();
  LetIn(1);
  AsksToJoin(2, "Bo");
  AsksToJoin(3, "Cy");
  // Waiting guests first, in the session's order.
  ASSERT_EQ(vm_->MarkupGuests()->Count(), 3u);
  EXPECT_EQ(vm_->MarkupGuests()->Items()[0]->Name(), "Bo");
  EXPECT_EQ(vm_->MarkupGuests()->Items()[1]->Name(), "Cy");
  EXPECT_EQ(vm_->MarkupGuests()->Items()[2]->Name(), "Guest 1");
  connection.TakeSent();

  vm_->MarkupGuests()->Items()[0]->Deny();
  EXPECT_EQ(SentKinds(connection), std::vector<std::string>{"deny"});
  // Denying Bo moves the open request on to Cy, the next one waiting.
  EXPECT_EQ(vm_->MarkupRequest()->Name(), "Cy");

  vm_->MarkupGuests()->Items().back()->SetCanDraw(false);
  EXPECT_EQ(SentKinds(connection), std::vector<std::string>{"draw"});
  EXPECT_FALSE(vm_->MarkupGuests()->Items().back()->CanDraw());

  // Guest 1 leaves the list here, which makes Cy the front entry and the only one left for the
  // removal below.
  FromRelay(FromGuest(1, R"("t":"bye")"));
  ASSERT_EQ(vm_->MarkupNotices()->Count(), 1u);
  EXPECT_EQ(vm_->MarkupNotices()->Items()[0]->Text(), "Guest 1 left Markup");
  vm_->MarkupNotices()->Items()[0]->Close();
  EXPECT_EQ(vm_->MarkupNotices()->Count(), 0u);

  vm_->MarkupRequest()->Allow();
  connection.TakeSent();
  vm_->MarkupGuests()->Items().front()->Remove();
  // "remove" has to come first; what may follow it is not fixed here.
  EXPECT_EQ(SentKinds(connection).front(), "remove");
  EXPECT_EQ(vm_->MarkupGuests()->Count(), 0u);
  ASSERT_EQ(vm_->MarkupNotices()->Count(), 1u);
  EXPECT_EQ(vm_->MarkupNotices()->Items()[0]->Text(), "You removed Cy");
}

class MarkupHostWithoutCaptureTest : public MarkupViewModelTest {
 protected:
  // Passing false builds the fixture without screen capture, so a session starts with no target to
  // share.
  MarkupHostWithoutCaptureTest() : MarkupViewModelTest(false) {}
};

// Without a target no picture feed is created. Letting a guest in must cope with that and not end
// the session.
TEST_F(MarkupHostWithoutCaptureTest, AGuestIsLetInWithoutPicturesAndTheSessionGoesOn) {
  FakeMarkupConnection& connection = Host();
  EXPECT_FALSE(vm_->MarkupTarget());
  LetIn(1);
  EXPECT_TRUE(vm_->IsMarkupOn());
  EXPECT_EQ(vm_->MarkupStatus(), "Guests can join with the link or the code.");
  EXPECT_TRUE(pictures_->feeds.empty());
  EXPECT_FALSE(connection.Disposed());
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "Sharing \xC2\xB7 1 guest");
}

}  // namespace
}  // namespace pelmorant
