/*
 * Checks how a MarkupSession handles drawing messages from its guests: strokes, texts, pointers,
 * waves and clearing. A test admits guests, feeds messages to Receive, mostly through Say, and
 * compares the returned MarkupChange flags with the state the session then reports. Results come
 * out in three ways: snapshots such as Markup and Texts, one-off events drained by TakeMoments,
 * and messages drained by TakeOutbox. The last two are emptied by reading, so a test must drain
 * what its setup queued before it can compare an exact result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/markup/MarkupSession.h"
#include "support/MarkupSessionScript.h"

namespace pelmorant {
namespace {

using testing::Admit;
using testing::DrawStroke;
using testing::FromGuest;
using testing::kSessionT0;
using testing::Pts;
using testing::TextMessage;

using DrawingOutbox = std::vector<std::string>;

// Takes the message's members without the braces or the sender, which FromGuest adds from the id.
// A test can therefore also send as a guest the session does not list. The fixed time keeps time
// limits out of these tests.
MarkupChange Say(MarkupSession& session, std::int32_t from, const std::string& members) {
  return session.Receive(FromGuest(from, members), kSessionT0);
}

// With drawing off, the guest's new strokes, points, texts, waves and pointer messages change
// nothing and queue nothing, but the stroke it finished earlier stays until the clear.
TEST(MarkupSessionDrawingTest, AGuestThatMayNotDrawCanStillClear) {
  MarkupSession session(InkColor::Red);
  Admit(session, 1);
  DrawStroke(session, 1, 1, 5);
  ASSERT_TRUE(session.SetCanDraw(1, false));
  // Drops the notice that SetCanDraw queued, so that the empty outbox below speaks only for the
  // refused messages.
  session.TakeOutbox();
  for (const std::string& members : {testing::Down(2), Pts(1, 1), testing::Up(1), TextMessage(1, "a"),
                                     std::string(R"("t":"wave","x":0,"y":0)"), std::string(R"("t":"ptr")")}) {
    EXPECT_EQ(Say(session, 1, members), MarkupChange::None) << members;
  }
  EXPECT_TRUE(session.TakeOutbox().empty());
  EXPECT_EQ(session.Markup()->size(), 1u);
  // The three flags are reported together, even though this guest has a stroke but no text.
  EXPECT_EQ(Say(session, 1, R"("t":"clear")"), MarkupChange::Markup | MarkupChange::Overlay | MarkupChange::Moments);
  EXPECT_TRUE(session.Markup()->empty());
  EXPECT_EQ(*session.TakeMoments().Cleared, std::vector<std::int32_t>{1});
  // A clear sent by the guest itself queues nothing, unlike a call to MarkupSession::Clear, which
  // queues a "clear" message.
  EXPECT_TRUE(session.TakeOutbox().empty());
}

// Limits are counted per guest, so each block uses another guest: the 1,000 strokes of guest 1 do
// not stop guest 2 from drawing. A message that would pass a limit is refused whole, not cut to
// fit.
TEST(MarkupSessionDrawingTest, EveryLimitHoldsAtItsEdge) {
  MarkupSession session(InkColor::Red);
  for (std::int32_t id = 1; id <= 4; ++id) Admit(session, id);
  // 1,000 strokes.
  for (std::int32_t id = 1; id <= 1'000; ++id) ASSERT_EQ(Say(session, 1, testing::Down(id)), MarkupChange::Markup);
  EXPECT_EQ(Say(session, 1, testing::Down(1'001)), MarkupChange::None);

  // 50,000 points for the guest.
  for (std::int32_t id = 1; id <= 4; ++id) DrawStroke(session, 2, id, 10'000, /*end=*/false);
  // With these two strokes the total is 4 x 10,000 + 5,000 + 4,999 = 49,999, one short of the
  // limit. Two more points would make 50,001 and are refused together; a single one lands exactly
  // on 50,000.
  DrawStroke(session, 2, 5, 5'000, /*end=*/false);
  DrawStroke(session, 2, 6, 4'999, /*end=*/false);
  EXPECT_EQ(Say(session, 2, Pts(6, 2)), MarkupChange::None);
  EXPECT_EQ(Say(session, 2, Pts(6, 1)), MarkupChange::Markup);
  // A down carries the first point of its stroke, so it needs room in the total as well.
  EXPECT_EQ(Say(session, 2, testing::Down(7)), MarkupChange::None);
  EXPECT_EQ(session.AllGuests()[1].PointTotal, 50'000);

  // 10,000 points in a stroke; ids are not reused; an ended stroke takes no more.
  DrawStroke(session, 4, 1, 9'999, /*end=*/false);
  // Stroke 1 is still open here; a second down with its id is refused rather than starting it
  // again.
  EXPECT_EQ(Say(session, 4, testing::Down(1)), MarkupChange::None);
  EXPECT_EQ(Say(session, 4, Pts(1, 2)), MarkupChange::None);
  EXPECT_EQ(Say(session, 4, Pts(1, 1)), MarkupChange::Markup);
  EXPECT_EQ(Say(session, 4, Pts(1, 1)), MarkupChange::None);
  // A full stroke can still be ended, because an up adds no point.
  EXPECT_EQ(Say(session, 4, testing::Up(1)), MarkupChange::Markup);
  EXPECT_EQ(Say(session, 4, testing::Up(1)), MarkupChange::None);
  EXPECT_EQ(Say(session, 4, Pts(1, 1)), MarkupChange::None);
  EXPECT_EQ(session.AllGuests()[3].PointTotal, 10'000);

  // 100 texts; replacing and deleting stay allowed.
  for (std::int32_t id = 1; id <= 100; ++id) ASSERT_EQ(Say(session, 3, TextMessage(id, "t")), MarkupChange::Overlay);
  EXPECT_EQ(Say(session, 3, TextMessage(101, "t")), MarkupChange::None);
  // Known ids are not held back by the count of 100. Text 7 is replaced in place and so stays at
  // index 6; an empty text deletes number 8, which leaves 99.
  EXPECT_EQ(Say(session, 3, TextMessage(7, "new")), MarkupChange::Overlay);
  EXPECT_EQ(Say(session, 3, TextMessage(8, "")), MarkupChange::Overlay);
  EXPECT_EQ(session.Texts()->size(), 99u);
  EXPECT_EQ((*session.Texts())[6].Text, "new");
  EXPECT_EQ((*session.Texts())[6].Size, 32);
}

TEST(MarkupSessionDrawingTest, MalformedDrawingIsIgnored) {
  MarkupSession session(InkColor::Red);
  Admit(session, 1);
  // The cases include numbers out of range, an id of 0 or written as 3.0, a fade that is a string,
  // points for a stroke that was not begun, absent members and an unknown type. The message with a
  // coordinate of 1.5 is ignored, whereas MarkupWire::Coordinate clamps such a value.
  for (const char* members : {
           R"("t":"down","id":1,"x":0.5,"y":0.5,"w":0.5)",
           R"("t":"down","id":1,"x":0.5,"y":0.5,"w":4,"fade":"yes")",
           R"("t":"down","id":1,"x":1.5,"y":0.5,"w":4)",
           R"("t":"down","id":3.0,"x":0.5,"y":0.5,"w":4)",
           R"("t":"down","id":0,"x":0.5,"y":0.5,"w":4)",
           R"("t":"pts","id":9,"p":[0.5,0.5])",
           R"("t":"text","id":1,"x":0.5,"y":0.5,"v":"no size")",
           R"("t":"ptr","x":0.5)",
           R"("t":"wave","x":0.5)",
           R"("t":"unknown")",
       }) {
    EXPECT_EQ(Say(session, 1, members), MarkupChange::None) << members;
  }
  // Without a "from" member the message belongs to no guest, so nothing is drawn.
  EXPECT_EQ(session.Receive(R"({"t":"down","id":1,"x":0.5,"y":0.5,"w":4})", kSessionT0), MarkupChange::None);
  EXPECT_EQ(Say(session, 9, testing::Down(1)), MarkupChange::None);  // not listed
  EXPECT_TRUE(session.Markup()->empty());
}

// A fading stroke is part of Markup only while it is open. Its up moves it to the moments and
// gives its points back to the guest's total; once taken, it is not handed out again.
TEST(MarkupSessionDrawingTest, AFadingStrokeIsHandedOverOnceWhenItEnds) {
  MarkupSession session(InkColor::Red);
  Admit(session, 1);
  DrawStroke(session, 1, 3, 1'500, /*end=*/false, /*fade=*/true);
  const GuestList<GuestStroke> drawing = session.Markup();
  ASSERT_EQ(drawing->size(), 1u);
  EXPECT_EQ((*drawing)[0].Points->size(), 1'500u);
  EXPECT_EQ(Say(session, 1, testing::Up(3)), MarkupChange::Markup | MarkupChange::Moments);
  EXPECT_TRUE(session.Markup()->empty());
  EXPECT_EQ(session.AllGuests()[0].PointTotal, 0);
  const GuestMoments moments = session.TakeMoments();
  ASSERT_EQ(moments.Faded->size(), 1u);
  EXPECT_EQ((*moments.Faded)[0].Points->size(), 1'500u);
  EXPECT_TRUE((*moments.Faded)[0].Fading);
  // The host holds Red, so the first guest admitted gets the next colour, Yellow.
  EXPECT_EQ((*moments.Faded)[0].Color, InkColor::Yellow);
  EXPECT_TRUE(session.TakeMoments().IsEmpty());
}

// Points is compared as a pointer, so equality means one shared list and not just equal contents.
// An ended stroke keeps its list from snapshot to snapshot, while an open one that has gained a
// point hands out another.
TEST(MarkupSessionDrawingTest, AnEndedStrokeHandsOutTheSamePointsEachTime) {
  MarkupSession session(InkColor::Red);
  Admit(session, 1);
  DrawStroke(session, 1, 1, 30);
  DrawStroke(session, 1, 2, 20, /*end=*/false);
  const GuestList<GuestStroke> first = session.Markup();
  Say(session, 1, Pts(2, 1));
  const GuestList<GuestStroke> second = session.Markup();
  EXPECT_EQ((*first)[0].Points, (*second)[0].Points);  // the same list
  EXPECT_NE((*first)[1].Points, (*second)[1].Points);
  EXPECT_EQ((*second)[1].Points->size(), 21u);
}

// Stroke 1 is open, stroke 2 is open and fading, and stroke 3 has already ended, which shows which
// of them still need closing.
TEST(MarkupSessionDrawingTest, TurningDrawingOffEndsWhatIsOpen) {
  MarkupSession session(InkColor::Red);
  Admit(session, 4);
  DrawStroke(session, 4, 1, 3, /*end=*/false);
  DrawStroke(session, 4, 2, 3, /*end=*/false, /*fade=*/true);
  DrawStroke(session, 4, 3, 3);
  EXPECT_EQ(Say(session, 4, R"("t":"ptr","x":0.25,"y":1)"), MarkupChange::Overlay);
  EXPECT_EQ(Say(session, 4, R"("t":"wave","x":0.25,"y":1)"), MarkupChange::Moments);
  EXPECT_EQ(*session.Pointers(), (std::vector<GuestPointer>{{4, InkColor::Yellow, "Guest 4", {0.25f, 1}}}));
  ASSERT_TRUE(session.SetCanDraw(4, false));
  // The order matters to this comparison: the guest's permission first, then the hidden pointer,
  // then an up for each open stroke. Stroke 3 gets none because it had ended.
  EXPECT_EQ(session.TakeOutbox(), (DrawingOutbox{R"({"t":"draw","to":4,"on":false})", R"({"t":"ptr","from":4})",
                                                 R"({"t":"up","from":4,"id":1})", R"({"t":"up","from":4,"id":2})"}));
  EXPECT_TRUE(session.Pointers()->empty());
  // Strokes 1 and 3 remain. Ending stroke 2 moved it to Faded, and the wave sent before the change
  // is still delivered.
  EXPECT_EQ(session.Markup()->size(), 2u);
  const GuestMoments moments = session.TakeMoments();
  EXPECT_EQ(moments.Faded->size(), 1u);
  EXPECT_EQ(*moments.Waves, (std::vector<GuestWave>{{4, InkColor::Yellow, {0.25f, 1}}}));
}

TEST(MarkupSessionDrawingTest, CatchUpRepeatsThePeersMarkupInPieces) {
  MarkupSession session(InkColor::Red);
  Admit(session, 1);
  Admit(session, 2);
  DrawStroke(session, 1, 8, 2'501);
  Say(session, 2, TextMessage(1, "mine"));
  Say(session, 1, TextMessage(5, "first"));
  Say(session, 1, TextMessage(6, "second"));
  Admit(session, 3);
  DrawStroke(session, 3, 1, 2);
  session.CatchUp(3);
  const DrawingOutbox sent = session.TakeOutbox();
  // One down, three pts, one up and three texts. The down carries the first of the 2,501 points;
  // the other 2,500 go out as 1,000, 1,000 and 500, since a points message holds at most 1,000.
  // The stroke of guest 3 is left out because the catch-up is addressed to that guest.
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[0], R"({"t":"down","to":3,"from":1,"id":8,"x":0.5,"y":0.25,"w":4,"fade":false})");
  const std::string piece = R"({"t":"pts","to":3,"from":1,"id":8,"p":)";
  EXPECT_EQ(sent[1], piece + testing::SessionPoints(1'000) + "}");
  EXPECT_EQ(sent[2], piece + testing::SessionPoints(1'000) + "}");
  EXPECT_EQ(sent[3], piece + testing::SessionPoints(500) + "}");
  EXPECT_EQ(sent[4], R"({"t":"up","to":3,"from":1,"id":8})");
  // The order follows the guests and not the time of arrival: both texts of guest 1 precede the
  // one of guest 2, which was sent first.
  EXPECT_EQ(sent[5], R"({"t":"text","to":3,"from":1,"id":5,"x":0.5,"y":0.5,"s":32,"v":"first"})");
  EXPECT_EQ(sent[6], R"({"t":"text","to":3,"from":1,"id":6,"x":0.5,"y":0.5,"s":32,"v":"second"})");
  EXPECT_EQ(sent[7], R"({"t":"text","to":3,"from":2,"id":1,"x":0.5,"y":0.5,"s":32,"v":"mine"})");

  session.CatchUp(9);  // no such guest
  EXPECT_TRUE(session.TakeOutbox().empty());
}

}  // namespace
}  // namespace pelmorant
