/*
 * Follows guests through a MarkupSession: asking to join, being allowed or denied, choosing a
 * colour, leaving, coming back, being removed and timing out. Requests arrive through Receive, the
 * host's decisions are direct calls such as Allow, Remove and Clear, and time passes only through
 * the SessionAt values a test supplies. Receive and the host's calls share the guest list and the
 * outbox, so most tests drain the outbox between steps to see what one step queued. A guest that
 * has left may be listed, hidden but still remembered, or forgotten, and much of what is checked
 * here depends on which.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/markup/MarkupSession.h"
#include "model/markup/MarkupWire.h"
#include "support/MarkupSessionScript.h"

namespace pelmorant {
namespace {

using testing::Admit;
using testing::DrawStroke;
using testing::FromGuest;
using testing::SessionAt;

using Outbox = std::vector<std::string>;

// The join leaves the guest waiting, without a colour; Admit is used where a test needs one that
// is already let in.
std::string JoinOf(std::int32_t id) { return FromGuest(id, R"("t":"join","name":"G","v":1)"); }

TEST(MarkupSessionGuestsTest, RoomIsTakenOnlyFromTheRelay) {
  const struct {
    std::string Text;
    MarkupChange Expected;
  } cases[] = {
      {R"({"t":"room","code":"ABC234","link":"https://relay/j/ABC234"})", MarkupChange::Session},
      {R"({"t":"room","from":1,"code":"ABC234","link":"https://relay/j/ABC234"})", MarkupChange::None},
      {R"({"t":"room","code":"abc234","link":"https://relay/j"})", MarkupChange::None},
      {R"({"t":"room","code":"ABC234","link":"HTTPS://relay/j"})", MarkupChange::None},
      {R"({"t":"room","code":"ABC234","link":"http://)" + std::string(294, 'a') + "\"}", MarkupChange::None},
      {R"({"t":"room","code":"ABC234","link":"http://)" + std::string(293, 'a') + "\"}", MarkupChange::Session},
  };
  for (const auto& c : cases) {
    // A new session per row keeps a code accepted by one row from showing up in the next.
    MarkupSession session(InkColor::Red);
    EXPECT_EQ(session.Receive(c.Text, SessionAt(0)), c.Expected) << c.Text;
    EXPECT_EQ(session.Code().has_value(), c.Expected == MarkupChange::Session) << c.Text;
  }
}

// Waiting guests and guests gone with markup take up places too: four present, one gone and six
// waiting make eleven.
TEST(MarkupSessionGuestsTest, ElevenListedGuestsFillTheSessionUntilOneIsHidden) {
  MarkupSession session(InkColor::Red);
  for (std::int32_t id = 1; id <= 5; ++id) Admit(session, id);
  DrawStroke(session, 5, 1, 3);
  EXPECT_EQ(session.Receive(FromGuest(5, R"("t":"bye")"), SessionAt(1)),
            MarkupChange::Guests | MarkupChange::Notices);  // gone with markup: still listed
  for (std::int32_t id = 6; id <= 11; ++id) {
    EXPECT_EQ(session.Receive(JoinOf(id), SessionAt(1)), MarkupChange::Guests);
  }
  session.TakeOutbox();
  // A refusal changes nothing the host sees, so the result is None although an answer is queued.
  // Code that looked only at the flags would miss the outgoing message.
  EXPECT_EQ(session.Receive(JoinOf(12), SessionAt(2)), MarkupChange::None);
  EXPECT_EQ(session.TakeOutbox(), Outbox{R"({"t":"deny","to":12,"why":"full"})"});
  EXPECT_EQ(session.Guests().size(), 11u);
  EXPECT_EQ(session.Guests()[4].State, GuestState::Left);

  ASSERT_TRUE(session.Clear(5));  // the gone guest is hidden
  // Drops the message queued by Clear; the empty outbox below then shows that the twelfth guest
  // was not denied.
  session.TakeOutbox();
  EXPECT_EQ(session.Receive(JoinOf(12), SessionAt(3)), MarkupChange::Guests);
  EXPECT_TRUE(session.TakeOutbox().empty());
  EXPECT_EQ(session.Guests().size(), 11u);
}

TEST(MarkupSessionGuestsTest, ColoursAreFreeOnesAndOnlyFreeOnesMayBeChosen) {
  MarkupSession session(InkColor::Red);
  Admit(session, 1);
  Admit(session, 2);
  // Red belongs to the host, so the guests get the next free colours in palette order.
  EXPECT_EQ(session.GuestColors(), (std::vector{InkColor::Yellow, InkColor::Green}));
  session.Receive(FromGuest(2, testing::TextMessage(1, "hi")), SessionAt(0));
  // Changing colour also repaints what the guest has already placed, hence the Markup and Overlay
  // flags and the Blue text below.
  EXPECT_EQ(session.Receive(FromGuest(2, R"("t":"color","c":3)"), SessionAt(0)),
            MarkupChange::Guests | MarkupChange::Markup | MarkupChange::Overlay);
  EXPECT_EQ((*session.Texts())[0].Color, InkColor::Blue);

  session.Receive(JoinOf(3), SessionAt(0));
  // A waiting guest has no colour yet but may already draw by default; Allow assigns the colour,
  // here the Green that guest 2 gave up.
  EXPECT_EQ(session.Waiting(3), (MarkupGuest{3, "G", GuestState::Waiting, std::nullopt, true}));
  ASSERT_TRUE(session.Allow(3));
  EXPECT_EQ(session.TakeOutbox(), Outbox{R"({"t":"allow","to":3,"color":2,"rgb":"#00C853"})"});
  EXPECT_EQ(session.Waiting(3), std::nullopt);

  // Number 0 is the host's Red, 2 is the Green this guest already has, and 12 lies past the last
  // palette number, 11. The form 4.0 is refused although Black, number 4, is free; the last row
  // names no colour.
  for (const char* refused : {R"("t":"color","c":0)", R"("t":"color","c":2)", R"("t":"color","c":12)",
                              R"("t":"color","c":4.0)", R"("t":"color")"}) {
    EXPECT_EQ(session.Receive(FromGuest(3, refused), SessionAt(0)), MarkupChange::None) << refused;
  }

  // Guest 1 leaves without markup (hidden, Yellow free), guest 3 takes Yellow, 1 comes back.
  session.Receive(FromGuest(1, R"("t":"bye")"), SessionAt(1));
  EXPECT_NE(session.Receive(FromGuest(3, R"("t":"color","c":1)"), SessionAt(1)), MarkupChange::None);
  // The guest's old Yellow is taken by now, so it returns with the first free colour, Green, which
  // guest 3 has just released. Notices is among the flags because the notice of its leaving was
  // still open.
  EXPECT_EQ(session.Receive(FromGuest(1, R"("t":"back")"), SessionAt(2)),
            MarkupChange::Returned | MarkupChange::Guests | MarkupChange::Notices);
  EXPECT_EQ(session.ReturnedGuest(), 1);
  EXPECT_EQ(session.GuestColors(), (std::vector{InkColor::Green, InkColor::Blue, InkColor::Yellow}));
  EXPECT_TRUE(session.Taken(InkColor::Red));
  EXPECT_FALSE(session.Taken(InkColor::Black));
}

TEST(MarkupSessionGuestsTest, AGuestGoneWithMarkupStaysUntilCleared) {
  MarkupSession session(InkColor::Red);
  // Serves as the baseline for the roster: it must differ while the departed guest is listed and
  // match again after the clear.
  const std::string emptyRoster = session.Roster();
  Admit(session, 1);
  DrawStroke(session, 1, 7, 2);
  session.Receive(FromGuest(1, R"("t":"bye")"), SessionAt(5));
  EXPECT_EQ(session.Guests(), (std::vector<MarkupGuest>{{1, "Guest 1", GuestState::Left, InkColor::Yellow, true}}));
  EXPECT_EQ(session.Notices(), (std::vector<MarkupNotice>{{1, "Guest 1", false, true}}));
  EXPECT_NE(session.Roster(), emptyRoster);
  // A second bye from a guest that has already left is ignored.
  EXPECT_EQ(session.Receive(FromGuest(1, R"("t":"bye")"), SessionAt(6)), MarkupChange::None);

  // Clearing takes away the guest's entry, its notice and its place in the roster in one call, so
  // a second call finds nothing and returns false.
  ASSERT_TRUE(session.Clear(1));
  EXPECT_EQ(session.TakeOutbox(), Outbox{R"({"t":"clear","from":1})"});
  EXPECT_TRUE(session.Guests().empty());
  EXPECT_TRUE(session.Notices().empty());
  EXPECT_EQ(session.Roster(), emptyRoster);
  EXPECT_FALSE(session.Clear(1));
}

TEST(MarkupSessionGuestsTest, AGuestMayComeBackWithinTwoMinutesUnlessRemoved) {
  // The limit is exclusive: back after 119 s succeeds, after exactly 120 s it is late. A removed
  // guest is refused even after 1 s, with the same reason.
  const struct {
    const char* Case;
    double BackAfter;
    bool RemovedFirst;
    MarkupChange Expected;
    Outbox Sent;
  } cases[] = {
      {"119 s", 119, false, MarkupChange::Returned | MarkupChange::Guests, {}},
      {"120 s", 120, false, MarkupChange::None, {R"({"t":"deny","to":1,"why":"late"})"}},
      {"removed", 1, true, MarkupChange::None, {R"({"t":"deny","to":1,"why":"late"})"}},
  };
  for (const auto& c : cases) {
    MarkupSession session(InkColor::Red);
    Admit(session, 1);
    DrawStroke(session, 1, 7, 2);
    if (c.RemovedFirst) {
      ASSERT_TRUE(session.Remove(1, SessionAt(0)));
    } else {
      session.Receive(FromGuest(1, R"("t":"bye")"), SessionAt(0));
      // With the notice gone, the return no longer reports Notices. Expire is not called again
      // before the 120 s case, so Receive has to check the limit itself.
      session.Expire(SessionAt(10));  // the notice goes
    }
    session.TakeOutbox();
    EXPECT_EQ(session.Receive(FromGuest(1, R"("t":"back")"), SessionAt(c.BackAfter)), c.Expected) << c.Case;
    EXPECT_EQ(session.TakeOutbox(), c.Sent) << c.Case;
  }
  MarkupSession session(InkColor::Red);
  // An id the session has not seen gets the same "late" answer as one that waited too long.
  EXPECT_EQ(session.Receive(FromGuest(4, R"("t":"back")"), SessionAt(0)), MarkupChange::None);
  EXPECT_EQ(session.TakeOutbox(), Outbox{R"({"t":"deny","to":4,"why":"late"})"});
}

TEST(MarkupSessionGuestsTest, RemoveStopsTheGuestsDrawingBeforeRemovingIt) {
  MarkupSession session(InkColor::Red);
  Admit(session, 2);
  DrawStroke(session, 2, 5, 2, /*end=*/false);
  session.Receive(FromGuest(2, R"("t":"ptr","x":0.5,"y":0.5)"), SessionAt(0));
  ASSERT_TRUE(session.Remove(2, SessionAt(1)));
  // The pointer is hidden and the open stroke ended before the remove goes out.
  EXPECT_EQ(session.TakeOutbox(),
            (Outbox{R"({"t":"ptr","from":2})", R"({"t":"up","from":2,"id":5})", R"({"t":"remove","to":2})"}));
  // The first flag of the notice tells a removal from a guest's own leaving, where it is false.
  EXPECT_EQ(session.Notices(), (std::vector<MarkupNotice>{{2, "Guest 2", true, true}}));
  EXPECT_EQ(session.Receive(FromGuest(2, R"("t":"clear")"), SessionAt(1)), MarkupChange::None);
  EXPECT_FALSE(session.Remove(2, SessionAt(1)));
  ASSERT_TRUE(session.Clear(2));  // a removed guest is forgotten once cleared
  EXPECT_TRUE(session.AllGuests().empty());

  Admit(session, 3);
  // Compare a guest that leaves by itself without markup: it is hidden but remembered, so that it
  // can come back.
  ASSERT_TRUE(session.Remove(3, SessionAt(2)));  // without markup: gone at once
  EXPECT_TRUE(session.AllGuests().empty());
}

// Three periods run side by side: a notice lasts 3 s (10 to 13), a request 60 s (0 to 60), and a
// hidden guest stays 120 s after leaving (10 to 130). Each ends exactly on its limit, and Expire
// returns true only when something did.
TEST(MarkupSessionGuestsTest, ExpireTimesOutRequestsNoticesAndHiddenGuests) {
  MarkupSession session(InkColor::Red);
  session.Receive(JoinOf(1), SessionAt(0));
  Admit(session, 2, SessionAt(0));
  session.Receive(FromGuest(2, R"("t":"bye")"), SessionAt(10));
  EXPECT_FALSE(session.Expire(SessionAt(12.9)));
  EXPECT_TRUE(session.Expire(SessionAt(13)));  // the notice
  EXPECT_TRUE(session.Notices().empty());
  EXPECT_FALSE(session.Expire(SessionAt(59.9)));
  EXPECT_TRUE(session.TakeOutbox().empty());
  EXPECT_TRUE(session.Expire(SessionAt(60)));
  EXPECT_EQ(session.TakeOutbox(), Outbox{R"({"t":"deny","to":1,"why":"timeout"})"});
  EXPECT_EQ(session.AllGuests().size(), 1u);  // the hidden guest
  EXPECT_FALSE(session.Expire(SessionAt(129.9)));
  EXPECT_TRUE(session.Expire(SessionAt(130)));
  EXPECT_TRUE(session.AllGuests().empty());

  session.Receive(JoinOf(3), SessionAt(200));
  // Stopping with a request still open sends one end message and no separate denial. Afterwards
  // the request does not time out, a join gets no answer and no new code can be asked for.
  ASSERT_TRUE(session.Stop());
  EXPECT_FALSE(session.Stop());
  EXPECT_EQ(session.TakeOutbox(), Outbox{MarkupWire::End()});
  EXPECT_FALSE(session.Expire(SessionAt(1000)));
  EXPECT_EQ(session.Receive(JoinOf(4), SessionAt(1000)), MarkupChange::None);
  EXPECT_FALSE(session.NewCode());
  EXPECT_TRUE(session.TakeOutbox().empty());
}

TEST(MarkupSessionGuestsTest, DecisionsAnswerTheGuest) {
  MarkupSession session(InkColor::Red);
  session.Receive(JoinOf(1), SessionAt(0));
  // Permission to draw can't be changed before the guest is let in, and the call queues nothing.
  EXPECT_FALSE(session.SetCanDraw(1, false));  // still waiting
  ASSERT_TRUE(session.Deny(1));
  EXPECT_FALSE(session.Deny(1));
  // A denial by the host carries no "why"; the reasons "full", "timeout" and "late" come from the
  // session itself.
  EXPECT_EQ(session.TakeOutbox(), Outbox{R"({"t":"deny","to":1})"});
  Admit(session, 2);
  // An admitted guest may draw from the start, so this call has nothing to change and returns
  // false.
  EXPECT_FALSE(session.SetCanDraw(2, true));  // no change
  ASSERT_TRUE(session.SetCanDraw(2, false));
  ASSERT_TRUE(session.NewCode());
  EXPECT_EQ(session.TakeOutbox(), (Outbox{R"({"t":"draw","to":2,"on":false})", MarkupWire::Code()}));
  session.Receive(FromGuest(2, R"("t":"bye")"), SessionAt(0));
  EXPECT_TRUE(session.CloseNotice(2));
  EXPECT_FALSE(session.CloseNotice(2));
}

}  // namespace
}  // namespace pelmorant
