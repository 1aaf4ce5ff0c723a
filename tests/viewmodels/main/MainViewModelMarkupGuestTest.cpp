/*
 * Plays the relay towards a guest and checks what the view model shows and sends back. A join
 * opens a connection, the relay's "you" gives the member number, and "allow" for that number lets
 * the guest in; the close code then decides whether the guest is out or tries to come back.
 * Callbacks from the fake relay take effect once the UI queue has run, so the helpers run it after
 * every message. Time moves only when a test advances the fake clock.
 */
#include <gtest/gtest.h>

#include "model/time/Ticks.h"
#include "viewmodels/main/MarkupViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// The part before the dot is kSessionId. Coming back uses both: the relay is called with the
// session id, and the whole token goes out in the "resume" message.
const std::string kToken = "0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef";
const std::string kSessionId = "0123abcd-4567-89ab-cdef-0123456789ab";
const std::string kLost = "The connection was lost. Reconnecting\xE2\x80\xA6";

class MarkupGuestTest : public MarkupViewModelTest {
 protected:
  // Joins as "Ann" with the relay answering at once: the connection of that join.
  FakeMarkupConnection& Join() {
    // Code and name have to be in place first, because JoinMarkupAsync makes no relay call while
    // either one is unusable.
    vm_->SetMarkupJoinCode("ABC234");
    vm_->SetMarkupGuestName("Ann");
    Run(vm_->JoinMarkupAsync());
    return *relay_->Last().Connection;
  }
  // A text from the relay on the connection of `call` (the last one unless told).
  void ToGuest(const std::string& text, std::optional<std::size_t> call = std::nullopt) {
    // The index lets a test speak on an older connection. By default it is the last call, so at
    // least one must have been made.
    relay_->calls.at(call.value_or(relay_->calls.size() - 1))->Text(text);
    ui_->RunPending();
  }
  void Closed(std::int32_t code) {
    relay_->Last().Closed(code);
    ui_->RunPending();
  }
  void PictureToGuest(std::uint8_t value) {
    // All 16 bytes carry the same value, so looking at the first byte is enough to tell which
    // picture arrived.
    relay_->Last().Picture(std::vector<std::uint8_t>(16, value));
    ui_->RunPending();
  }
  // Joined and let in as member 5, with a resume token.
  FakeMarkupConnection& JoinAndGetIn() {
    // "allow" must name the number that "you" just gave. The "join" message is taken out at the
    // end, so a test that looks at the sent messages sees only its own.
    FakeMarkupConnection& connection = Join();
    ToGuest(R"({"t":"you","id":5})");
    ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A","resume":")" + kToken + "\"}");
    connection.TakeSent();
    return connection;
  }
  // Moves the clock and then ticks once, however long the step is. Seconds(2) therefore offers one
  // chance to reconnect, not two, which is why the two-minute test loops second by second.
  void Seconds(double seconds) {
    clock_->Advance(static_cast<std::int64_t>(seconds * kTicksPerSecond));
    vm_->GuestTick();
    ui_->RunPending();
  }
};

// An unusable code is still stored, so the user sees what was typed; only joining is blocked. Six
// characters are needed, and 0, 1, I, L and O are refused. The check comes after the change to
// upper case, so "abcl23" fails as "ABCL23".
TEST_F(MarkupGuestTest, TheJoinCodeIsStoredTrimmedAndInUpperCase) {
  struct Case {
    const char* typed;
    const char* stored;
    bool canJoin;
  } cases[] = {
      {"  abc234 ", "ABC234", true},   {"ABC230", "ABC230", false}, {"ABC231", "ABC231", false},
      {"ABCI23", "ABCI23", false},     {"abcl23", "ABCL23", false}, {"ABCO23", "ABCO23", false},
      {"ABC23", "ABC23", false},       {"ABC2345", "ABC2345", false},
  };
  vm_->SetMarkupGuestName("Ann");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    vm_->SetMarkupJoinCode(c.typed);
    EXPECT_EQ(vm_->MarkupJoinCode(), c.stored);
    EXPECT_EQ(vm_->CanJoinMarkup(), c.canJoin);
  }
}

TEST_F(MarkupGuestTest, ANameOfSpacesCannotJoin) {
  vm_->SetMarkupJoinCode("ABC234");
  vm_->SetMarkupGuestName("  ");
  EXPECT_FALSE(vm_->CanJoinMarkup());
  // The call itself checks the name again and leaves the relay alone, so it does not depend on a
  // disabled button.
  Run(vm_->JoinMarkupAsync());
  EXPECT_TRUE(relay_->calls.empty());
  vm_->SetMarkupGuestName(" Ann ");
  EXPECT_TRUE(vm_->CanJoinMarkup());
}

// Widths become whole numbers from 2 to 20, with halves going to the even neighbour: 6.5 gives 6
// and 7.5 gives 8. The tool index is held between 0 and 2.
TEST_F(MarkupGuestTest, PenWidthAndToolAreKeptInRange) {
  const std::pair<double, double> widths[] = {{1.2, 2}, {20.7, 20}, {6.5, 6}, {7.5, 8}};
  for (const auto& [set, kept] : widths) {
    vm_->SetGuestPenWidth(set);
    EXPECT_EQ(vm_->GuestPenWidth(), kept) << set;
  }
  const std::pair<std::int32_t, std::int32_t> tools[] = {{-1, 0}, {5, 2}, {1, 1}};
  for (const auto& [set, kept] : tools) {
    vm_->SetGuestToolIndex(set);
    EXPECT_EQ(vm_->GuestToolIndex(), kept) << set;
  }
}

// Follows one guest from the join message through the waiting time to the first pictures. While
// waiting, both hosting and a second join are closed.
TEST_F(MarkupGuestTest, PicturesCountOnlyOnceInAndEachShownPictureIsAcknowledgedOnce) {
  FakeMarkupConnection& connection = Join();
  EXPECT_EQ(relay_->Last().Argument, "ABC234");
  EXPECT_EQ(connection.TakeSent(), std::vector<std::string>{R"({"t":"join","name":"Ann","v":1})"});
  EXPECT_EQ(vm_->GuestStatus(), "Waiting for the Host to let you in\xE2\x80\xA6");
  EXPECT_TRUE(vm_->IsGuestJoining());
  EXPECT_TRUE(vm_->ShowsGuestCancel());
  EXPECT_FALSE(vm_->CanStartMarkup());
  EXPECT_FALSE(vm_->CanJoinMarkup());

  // A picture while waiting is dropped.
  PictureToGuest(1);
  EXPECT_FALSE(vm_->GuestPicture());

  ToGuest(R"({"t":"you","id":5})");
  ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A","resume":")" + kToken + "\"}");
  EXPECT_TRUE(vm_->IsGuestIn());
  EXPECT_TRUE(vm_->IsGuestViewShown());
  EXPECT_FALSE(vm_->ShowsJoinBox());
  EXPECT_EQ(vm_->GuestStatus(), "You're in: drag on the picture to draw on the Host's screen.");
  EXPECT_FALSE(vm_->GuestColours()->Items().empty());
  connection.TakeSent();

  PictureToGuest(2);
  const BindBytes first = vm_->GuestPicture();
  PictureToGuest(3);
  ASSERT_TRUE(vm_->GuestPicture());
  EXPECT_NE(vm_->GuestPicture(), first);
  EXPECT_EQ(vm_->GuestPicture()->front(), 3);
  // Picture 2 was replaced by 3 before it was reported as shown, and the second report has no new
  // picture behind it, so one "got" goes out for the three events.
  vm_->GuestPictureShown();
  vm_->GuestPictureShown();
  EXPECT_EQ(connection.TakeSent(), std::vector<std::string>{R"({"t":"got"})"});
}

// GuestPress returns true for tool 1, where GuestType supplies the text afterwards, and false for
// a pen stroke.
TEST_F(MarkupGuestTest, TheGuestsDrawingGoesOutWhileItMayDraw) {
  FakeMarkupConnection& connection = JoinAndGetIn();
  EXPECT_FALSE(vm_->GuestPress(0.5, 0.5));
  vm_->GuestMove(0.6, 0.6);
  vm_->GuestRelease();
  // The tick comes before the sent messages are read. The test fixes that "down" is first and that
  // "up" is among them, and leaves open how the movement is split up.
  vm_->GuestTick();
  const std::vector<std::string> kinds = SentKinds(connection);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "down");
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "up"), kinds.end());
  EXPECT_EQ(vm_->GuestScene().Strokes->size(), 1u);

  vm_->SetGuestToolIndex(1);
  EXPECT_TRUE(vm_->GuestPress(0.5, 0.5));
  vm_->GuestType(0.5, 0.5, "Hi");
  EXPECT_EQ(SentKinds(connection), std::vector<std::string>{"text"});

  // Once drawing is turned off, a press has no effect and sends nothing, although the guest is
  // still in.
  ToGuest(R"({"t":"draw","on":false})");
  vm_->SetGuestToolIndex(0);
  EXPECT_FALSE(vm_->CanGuestDraw());
  EXPECT_FALSE(vm_->GuestPress(0.2, 0.2));
  EXPECT_TRUE(SentKinds(connection).empty());
}

// Code 4410 is final: the join box comes back, and later ticks open no new connection. Status and
// picture remain until the guest leaves.
TEST_F(MarkupGuestTest, ARemovalEndsTheSessionWithoutComingBack) {
  JoinAndGetIn();
  PictureToGuest(1);
  Closed(4410);
  EXPECT_EQ(vm_->GuestStatus(), "The Host removed you. You can ask to join again.");
  EXPECT_TRUE(vm_->IsGuestEnded());
  EXPECT_TRUE(vm_->ShowsJoinBox());
  EXPECT_TRUE(vm_->CanStartMarkup());
  Seconds(2);
  EXPECT_EQ(relay_->calls.size(), 1u);

  vm_->LeaveMarkup();
  EXPECT_FALSE(vm_->GuestPicture());
  EXPECT_FALSE(vm_->IsGuestViewShown());
  EXPECT_EQ(vm_->GuestStatus(), "");
}

// The connection is lost at 0 s and retried at 1, 2 and 3 s. The first two attempts fail, so the
// fourth relay call, counting the original join, is the one that opens.
TEST_F(MarkupGuestTest, ALostConnectionComesBackEverySecondUntilTheHostConfirms) {
  JoinAndGetIn();
  vm_->GuestPress(0.5, 0.5);
  vm_->GuestRelease();
  vm_->ToggleGuestFullScreen();
  ASSERT_TRUE(vm_->IsGuestFullScreen());
  // Set after the guest is in, so the join succeeds and the attempts to return fail.
  relay_->failure = "Could not reach the relay at ws://127.0.0.1:9/ (refused).";

  Closed(1006);
  EXPECT_TRUE(vm_->IsGuestReconnecting());
  EXPECT_EQ(vm_->GuestStatus(), kLost);
  // Losing the connection leaves full screen, while the view itself stays with its last state.
  EXPECT_FALSE(vm_->IsGuestFullScreen());
  EXPECT_TRUE(vm_->IsGuestViewShown());
  Seconds(0.5);
  EXPECT_EQ(relay_->calls.size(), 1u);
  Seconds(0.5);
  ASSERT_EQ(relay_->calls.size(), 2u);
  EXPECT_EQ(relay_->Last().What, FakeMarkupRelay::Kind::Resume);
  EXPECT_EQ(relay_->Last().Argument, kSessionId);
  // A failed comeback is silent and tried again a second later.
  EXPECT_EQ(vm_->GuestStatus(), kLost);
  Seconds(0.5);
  EXPECT_EQ(relay_->calls.size(), 2u);
  Seconds(0.5);
  EXPECT_EQ(relay_->calls.size(), 3u);

  relay_->failure.reset();
  Seconds(1);
  ASSERT_EQ(relay_->calls.size(), 4u);
  EXPECT_EQ(relay_->Last().Connection->TakeSent(),
            std::vector<std::string>{R"({"t":"resume","token":")" + kToken + "\"}"});
  // An open connection is not enough. The guest counts as reconnecting until the relay answers the
  // token with "you".
  EXPECT_TRUE(vm_->IsGuestReconnecting());
  ToGuest(R"({"t":"you","id":5,"resume":")" + kToken + "\"}");
  EXPECT_TRUE(vm_->IsGuestIn());
  EXPECT_EQ(vm_->GuestStatus(), "You're back in.");
  // Its own marks were kept.
  EXPECT_EQ(vm_->GuestScene().Strokes->size(), 1u);
}

TEST_F(MarkupGuestTest, AfterTwoMinutesAwayTheGuestGivesUp) {
  JoinAndGetIn();
  relay_->failure = "Could not reach the relay at ws://127.0.0.1:9/ (refused).";
  Closed(1006);
  // Runs 119 seconds, after which the guest is still trying; the next second reaches 120 and ends
  // it.
  for (int second = 1; second < 120; ++second) Seconds(1);
  EXPECT_TRUE(vm_->IsGuestReconnecting());
  Seconds(1);
  EXPECT_EQ(vm_->GuestStatus(), "You were away too long. You can ask to join again.");
  EXPECT_FALSE(vm_->IsGuestReconnecting());
  const std::size_t calls = relay_->calls.size();
  Seconds(2);
  EXPECT_EQ(relay_->calls.size(), calls);
}

// Both connections stay reachable through their call index. Messages on call 0 would let the guest
// in if they were heeded, and the same ones on call 1 do.
TEST_F(MarkupGuestTest, ATextOnTheOldConnectionAfterANewJoinIsIgnored) {
  Join();
  Closed(4404);
  EXPECT_EQ(vm_->GuestStatus(), "That Join Code didn't work. Check it with the Host.");
  ASSERT_TRUE(vm_->CanJoinMarkup());
  Join();
  ASSERT_EQ(relay_->calls.size(), 2u);
  ToGuest(R"({"t":"you","id":5})", 0);
  ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A"})", 0);
  EXPECT_TRUE(vm_->IsGuestJoining());
  ToGuest(R"({"t":"you","id":5})", 1);
  ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A"})", 1);
  EXPECT_TRUE(vm_->IsGuestIn());
}

TEST_F(MarkupGuestTest, AFailedJoinShowsTheRelaysTextAndJoiningIsClosedWhileHosting) {
  relay_->failure = "Could not reach the relay at ws://127.0.0.1:9/ (refused).";
  Join();
  EXPECT_EQ(vm_->GuestStatus(), "Could not reach the relay at ws://127.0.0.1:9/ (refused).");
  EXPECT_TRUE(vm_->CanJoinMarkup());
  // Hosting goes through the same fake relay, so the failure has to be lifted before Host() can
  // connect.
  relay_->failure.reset();
  Host();
  EXPECT_FALSE(vm_->CanJoinMarkup());
}

}  // namespace
}  // namespace pelmorant
