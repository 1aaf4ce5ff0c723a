/*
 * Drives a MarkupGuestSide without a network or a clock: connection events and JSON messages go in
 * through Connected, Closed and Receive, and the tests read its phase, strokes, texts, scene and
 * outgoing messages. Receive returns whether a message was accepted, so limits are checked by its
 * answer as well as by the state left behind. Outbox only looks at the waiting messages, while
 * TakeOutbox also empties them. The time is an argument, which lets fades and the reconnect limit
 * be checked at exact moments. Most tests start from InGuest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/markup/MarkupGuestSide.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kGuestT0 = 638'000'000'000'000'000;
// ResumeSession returns the part before the dot, while the resume message carries the whole token.
const std::string kGuestToken = "0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef";
// The colour indexes matter to the ChooseColour test: Bo holds 3 and Ann, the guest itself, holds
// 1.
const std::string kGuestRoster =
    R"({"t":"guests","host":0,"list":[{"id":3,"name":"Bo","rgb":"#0A6CFF","color":3},)"
    R"({"id":5,"name":"Ann","rgb":"#FFD60A","color":1}]})";

// The cast cuts off any fraction of a tick.
std::int64_t GuestAt(double seconds) { return kGuestT0 + static_cast<std::int64_t>(seconds * kTicksPerSecond); }

// A guest with id 5 that is in, with member 3 and the host in its roster.
MarkupGuestSide InGuest() {
  MarkupGuestSide guest("Ann");
  guest.Connected();
  guest.Receive(R"({"t":"you","id":5})", kGuestT0);
  guest.Receive(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A","resume":")" + kGuestToken + "\"}", kGuestT0);
  guest.Receive(kGuestRoster, kGuestT0);
  // Throws away the join message that Connected queued, so that a test's first TakeOutbox holds
  // only what the test itself caused.
  guest.TakeOutbox();
  return guest;
}

// Host messages carry their own "rgb"; MemberDown leaves it out and is accepted all the same.
std::string HostDown(int id) {
  return R"({"t":"down","from":0,"id":)" + std::to_string(id) + R"(,"x":0.5,"y":0.5,"w":4,"rgb":"#FF1E1E"})";
}
std::string MemberDown(int from, int id, bool fade = false) {
  return R"({"t":"down","from":)" + std::to_string(from) + R"(,"id":)" + std::to_string(id) +
         R"(,"x":0.5,"y":0.5,"w":4,"fade":)" + (fade ? "true" : "false") + "}";
}
// `count` is in points, so "p" gets twice as many numbers: 1,000 points make 2,000 numbers, the
// most that one message may hold.
std::string AuthorPts(int from, int id, int count) {
  std::string points;
  for (int i = 0; i < count; ++i) points += std::string(i > 0 ? "," : "") + "0.25,0.75";
  return R"({"t":"pts","from":)" + std::to_string(from) + R"(,"id":)" + std::to_string(id) + R"(,"p":[)" + points +
         "]}";
}

TEST(MarkupGuestSideTest, PhasesFollowTheConnection) {
  // The spaces around the name are trimmed, as the join message below shows.
  MarkupGuestSide guest("  Ann ");
  EXPECT_EQ(guest.Status(), "Connecting…");
  // An allow that comes before the connection is open is refused and leaves the phase alone.
  EXPECT_FALSE(guest.Receive(R"({"t":"allow","rgb":"#FFD60A"})", kGuestT0));
  EXPECT_EQ(guest.Phase(), GuestPhase::Connecting);
  guest.Connected();
  EXPECT_EQ(guest.Phase(), GuestPhase::Waiting);
  EXPECT_EQ(guest.TakeOutbox(), std::vector<std::string>{R"({"t":"join","name":"Ann","v":1})"});

  // For a guest that is in, even the normal close code 1000 leads to reconnecting. The waiting
  // guest at the end of this test gets the same code and is finished, since it has no place to
  // come back to.
  for (const std::int32_t code : {1000, 0}) {
    MarkupGuestSide in = InGuest();
    in.Receive(HostDown(1), kGuestT0);
    // Leaves a stroke of its own open and its down message unsent. Closing must drop that message,
    // yet the stroke itself is still there after the resume, while the host's stroke is gone.
    in.Down(0.5, 0.5, 4, false, kGuestT0);
    in.Closed(code, GuestAt(1));
    EXPECT_EQ(in.Phase(), GuestPhase::Reconnecting) << code;
    EXPECT_EQ(in.Status(), "The connection was lost. Reconnecting…");
    EXPECT_TRUE(in.Outbox().empty());
    EXPECT_EQ(in.ResumeSession(), std::optional<std::string>("0123abcd-4567-89ab-cdef-0123456789ab"));
    in.Connected();
    EXPECT_EQ(in.TakeOutbox(), std::vector<std::string>{R"({"t":"resume","token":")" + kGuestToken + "\"}"});
    // The resumed id must be the guest's earlier one: 6 is refused and the guest keeps
    // reconnecting, then 5 lets it back in.
    EXPECT_FALSE(in.Receive(R"({"t":"you","id":6,"resume":")" + kGuestToken + "\"}", GuestAt(2)));
    EXPECT_EQ(in.Phase(), GuestPhase::Reconnecting);
    EXPECT_TRUE(in.Receive(R"({"t":"you","id":5,"resume":")" + kGuestToken + "\"}", GuestAt(2)));
    EXPECT_EQ(in.Phase(), GuestPhase::In);
    EXPECT_EQ(in.Status(), "You're back in.");
    EXPECT_EQ(in.Strokes().size(), 1u);  // its own
    EXPECT_EQ(in.Strokes().begin()->first.first, 5);
  }

  // The first close only starts the reconnecting; code 4409 on the next attempt ends it for good,
  // and later messages are refused.
  MarkupGuestSide full = InGuest();
  full.Closed(0, GuestAt(0));
  full.Closed(4409, GuestAt(1));
  EXPECT_EQ(full.Phase(), GuestPhase::Ended);
  EXPECT_EQ(full.Status(), "The Markup Session is full.");
  EXPECT_FALSE(full.Receive(kGuestRoster, GuestAt(2)));

  MarkupGuestSide late = InGuest();
  late.Closed(1006, GuestAt(0));
  // A second lost connection at 60 s does not start the wait anew. The 120 s count from the first
  // close, so 119.9 is still in time and 120 is too late.
  late.Closed(1006, GuestAt(60));
  EXPECT_FALSE(late.GiveUpIfLate(GuestAt(119.9)));
  EXPECT_TRUE(late.GiveUpIfLate(GuestAt(120)));
  EXPECT_EQ(late.Status(), "You were away too long. You can ask to join again.");
  // It gives up once; after that the guest has ended and the call returns false.
  EXPECT_FALSE(late.GiveUpIfLate(GuestAt(121)));

  MarkupGuestSide waiting("Ann");
  waiting.Connected();
  waiting.Closed(1000, kGuestT0);
  EXPECT_EQ(waiting.Phase(), GuestPhase::Ended);
  EXPECT_EQ(waiting.Status(), "The connection was lost.");
}

TEST(MarkupGuestSideTest, ASecondAllowEmptiesTheScene) {
  MarkupGuestSide guest = InGuest();
  guest.Receive(HostDown(1), kGuestT0);
  // The pointer is there so that comparing with the empty scene covers more than strokes: the
  // second allow must remove both.
  guest.Receive(R"({"t":"ptr","from":3,"x":0.5,"y":0.5})", kGuestT0);
  EXPECT_EQ(guest.Scene(kGuestT0).Strokes->size(), 1u);
  EXPECT_TRUE(guest.Receive(R"({"t":"allow","rgb":"#FFD60A"})", kGuestT0));
  EXPECT_EQ(guest.Scene(kGuestT0), GuestScene::Empty());
}

TEST(MarkupGuestSideTest, ReadsOnlyWhatItsRosterAndRulesAllow) {
  MarkupGuestSide guest = InGuest();
  // Member 7 is not in the roster yet, so its stroke is refused; the same message passes once a
  // roster lists it.
  EXPECT_FALSE(guest.Receive(MemberDown(7, 1), kGuestT0));
  guest.Receive(R"({"t":"guests","list":[{"id":7,"rgb":"#000000"}]})", kGuestT0);
  EXPECT_TRUE(guest.Receive(MemberDown(7, 1), kGuestT0));
  // A roster entry without a name or colour index is accepted, with "" and -1 in their place.
  EXPECT_EQ(guest.Members().at(7).Name, "");
  EXPECT_EQ(guest.Members().at(7).Color, -1);

  // The host's stroke and text share id 2. Member 7 cannot delete by that id, because ids belong
  // to their author, and the host's own delete takes the text and leaves the stroke.
  guest.Receive(HostDown(2), kGuestT0);
  guest.Receive(R"({"t":"text","from":0,"id":2,"x":0.5,"y":0.5,"v":"hi","rgb":"#FF1E1E"})", kGuestT0);
  EXPECT_FALSE(guest.Receive(R"({"t":"del","from":7,"id":2})", kGuestT0));
  EXPECT_EQ(guest.Texts().size(), 1u);
  EXPECT_TRUE(guest.Receive(R"({"t":"del","from":0,"id":2})", kGuestT0));
  EXPECT_TRUE(guest.Texts().empty());
  EXPECT_EQ(guest.Strokes().size(), 1u);

  guest.Text(0.5, 0.5, "mine");
  // A clear that names the guest's own id removes its own ink as well.
  EXPECT_TRUE(guest.Receive(R"({"t":"clear","from":5})", kGuestT0));
  EXPECT_TRUE(guest.Texts().empty());

  // A roster of 33 is refused whole, so the one member left is still 7 from before.
  std::string roster33 = R"({"t":"guests","list":[)";
  for (int id = 1; id <= 33; ++id) roster33 += std::string(id > 1 ? "," : "") + R"({"id":)" + std::to_string(id) + R"(,"rgb":"#000000"})";
  EXPECT_FALSE(guest.Receive(roster33 + "]}", kGuestT0));
  EXPECT_EQ(guest.Members().size(), 1u);

  const auto palette = guest.Colours();
  // Thirteen colours are too many, but only the palette is ignored: the same message's list still
  // replaces the members.
  std::string colors13 = R"({"t":"guests","list":[{"id":3,"rgb":"#000000"}],"colors":[)";
  for (int i = 0; i < 13; ++i) colors13 += std::string(i > 0 ? "," : "") + R"({"name":"C","rgb":"#000000"})";
  EXPECT_TRUE(guest.Receive(colors13 + "]}", kGuestT0));
  EXPECT_EQ(guest.Colours()[0].Name, palette[0].Name);
  EXPECT_TRUE(guest.Members().contains(3));
  // One entry without "rgb" spoils the whole new palette, so the 12 colours stay, while the empty
  // list is applied.
  EXPECT_TRUE(guest.Receive(R"({"t":"guests","list":[],"colors":[{"name":"A","rgb":"#000000"},{"name":"B"}]})", kGuestT0));
  EXPECT_EQ(guest.Colours().size(), 12u);
  EXPECT_TRUE(guest.Members().empty());
  // A valid palette replaces the old one completely, even with a single colour, which becomes
  // opaque at index 0.
  EXPECT_TRUE(guest.Receive(R"({"t":"guests","list":[],"colors":[{"name":"A","rgb":"#000000"}]})", kGuestT0));
  EXPECT_EQ(guest.Colours(), (std::vector<PaletteColour>{{0, "A", 0xFF000000, false, false}}));
}

TEST(MarkupGuestSideTest, LimitsHoldAtTheirEdgesAndTheHostIsCapped) {
  MarkupGuestSide guest = InGuest();
  for (int id = 1; id <= 1'000; ++id) ASSERT_TRUE(guest.Receive(MemberDown(3, id), kGuestT0));
  EXPECT_FALSE(guest.Receive(MemberDown(3, 1'001), kGuestT0));
  EXPECT_TRUE(guest.Receive(R"({"t":"clear","from":3})", kGuestT0));
  // 50,000 points for a member.
  for (int id = 1; id <= 5; ++id) {
    guest.Receive(MemberDown(3, id), kGuestT0);
    for (int piece = 0; piece < 9; ++piece) guest.Receive(AuthorPts(3, id, 1'000), kGuestT0);
    // A down counts as one point. Strokes 1 to 4 get 1 + 9,000 + 999 = 10,000 points each and the
    // fifth 9,999, which makes 49,999.
    guest.Receive(AuthorPts(3, id, id == 5 ? 998 : 999), kGuestT0);
  }
  EXPECT_EQ(guest.Tallies().at(3).Points, 49'999u);
  // The down takes the last free point, so neither another point nor another stroke fits after it.
  EXPECT_TRUE(guest.Receive(MemberDown(3, 6), kGuestT0));
  EXPECT_FALSE(guest.Receive(AuthorPts(3, 6, 1), kGuestT0));
  EXPECT_FALSE(guest.Receive(MemberDown(3, 7), kGuestT0));
  guest.Receive(R"({"t":"clear","from":3})", kGuestT0);

  // A stroke: 10,000 points.
  guest.Receive(MemberDown(3, 1), kGuestT0);
  for (int piece = 0; piece < 9; ++piece) guest.Receive(AuthorPts(3, 1, 1'000), kGuestT0);
  // The stroke holds 9,001 points. A message that would bring it to 10,001 is refused whole rather
  // than cut, and 999 more then fill it exactly.
  EXPECT_FALSE(guest.Receive(AuthorPts(3, 1, 1'000), kGuestT0));
  EXPECT_TRUE(guest.Receive(AuthorPts(3, 1, 999), kGuestT0));
  EXPECT_FALSE(guest.Receive(AuthorPts(3, 1, 1), kGuestT0));

  // The host: 10,000 strokes.
  for (int id = 1; id <= 10'000; ++id) ASSERT_TRUE(guest.Receive(HostDown(id), kGuestT0)) << id;
  EXPECT_FALSE(guest.Receive(HostDown(10'001), kGuestT0));
  EXPECT_EQ(guest.Tallies().at(0).Strokes, 10'000u);
}

TEST(MarkupGuestSideTest, TheHostIsHeldTo500000Points) {
  MarkupGuestSide guest = InGuest();
  for (int id = 1; id <= 50; ++id) {
    ASSERT_TRUE(guest.Receive(HostDown(id), kGuestT0));
    for (int piece = 0; piece < 9; ++piece) guest.Receive(AuthorPts(0, id, 1'000), kGuestT0);
    // 49 strokes of 10,000 points and one of 1 + 9,000 + 997 = 9,998 give 499,998.
    guest.Receive(AuthorPts(0, id, id == 50 ? 997 : 999), kGuestT0);
  }
  EXPECT_EQ(guest.Tallies().at(0).Points, 499'998u);
  // The down brings the total to 499,999: two more points are refused, one fits, and then there is
  // no room for the first point of another stroke.
  EXPECT_TRUE(guest.Receive(HostDown(51), kGuestT0));
  EXPECT_FALSE(guest.Receive(AuthorPts(0, 51, 2), kGuestT0));
  EXPECT_TRUE(guest.Receive(AuthorPts(0, 51, 1), kGuestT0));
  EXPECT_FALSE(guest.Receive(HostDown(52), kGuestT0));
}

TEST(MarkupGuestSideTest, The101stWaveIsDroppedButHandled) {
  MarkupGuestSide guest = InGuest();
  // The wave past the limit returns true like the others, yet adds no ring: it is dropped, not
  // refused.
  for (int i = 0; i < 101; ++i) EXPECT_TRUE(guest.Receive(R"({"t":"wave","from":3,"x":0.5,"y":0.5})", kGuestT0));
  EXPECT_EQ(guest.RingCount(), 100u);
  EXPECT_FALSE(guest.Receive(R"({"t":"wave","from":0,"x":0.5,"y":0.5})", kGuestT0));  // the host needs "rgb"
}

TEST(MarkupGuestSideTest, FadingStrokesAndRingsRunOnTime) {
  // A fading stroke must start its countdown the same way whether it ends by Up or because a new
  // press replaces it.
  for (const bool byNewPress : {false, true}) {
    MarkupGuestSide guest = InGuest();
    guest.Down(0.1, 0.1, 4, /*fade=*/true, GuestAt(0));
    guest.Move(0.2, 0.2);
    if (byNewPress) {
      guest.Down(0.3, 0.3, 4, false, GuestAt(0));
    } else {
      guest.Up(GuestAt(0));
    }
    const auto alphaAt = [&](double seconds) {
      const GuestScene scene = guest.Scene(GuestAt(seconds));
      for (const SeenStroke& stroke : *scene.Strokes) {
        // Only the fading stroke has two points, so this tells it from the one-point stroke of the
        // new press.
        if (stroke.Points->size() == 2) return stroke.Alpha;
      }
      // No alpha is negative, so -1 stands for a stroke that has left the scene.
      return -1.0f;
    };
    EXPECT_FLOAT_EQ(alphaAt(3.4), 1) << byNewPress;
    EXPECT_TRUE(guest.Animating(GuestAt(3.9)));
    // Fits an even fade over the last half second before 4 s: (4 - 3.9) / 0.5 = 0.2.
    EXPECT_NEAR(alphaAt(3.9), 0.2, 1e-5) << byNewPress;
    EXPECT_EQ(alphaAt(4), -1.0f) << byNewPress;
    EXPECT_FALSE(guest.Animating(GuestAt(4)));
  }
  MarkupGuestSide guest = InGuest();
  guest.Wave(0.5, 0.5, GuestAt(0));
  EXPECT_EQ(*guest.Scene(GuestAt(0)).Waves, (std::vector<SeenWave>{{0xFFFFD60A, {0.5f, 0.5f}, 0, 1}}));
  // Halfway through the ring's 0.6 s: the radius has grown from 0 to 30 and the alpha has fallen
  // from 1 to 0.5. At 0.6 s the ring is gone.
  const SeenWave ring = (*guest.Scene(GuestAt(0.3)).Waves)[0];
  EXPECT_FLOAT_EQ(ring.Radius, 30);
  EXPECT_FLOAT_EQ(ring.Alpha, 0.5f);
  EXPECT_TRUE(guest.Scene(GuestAt(0.6)).Waves->empty());
}

// How the rest of 2,500 moves goes out: at the next Flush, or with the stroke's end.
enum class GuestRestSentBy { Flush, Up };

class MarkupGuestSideRestTest : public ::testing::TestWithParam<GuestRestSentBy> {};

TEST_P(MarkupGuestSideRestTest, OwnStrokesGoOutInPieces) {
  MarkupGuestSide guest = InGuest();
  guest.Down(0.03125, 0.09375, 4.25, false, kGuestT0);
  // These inputs are exact in binary, so they show that halves round to the even digit: 0.03125
  // gives 0.0312, 0.09375 gives 0.0938 and 4.25 gives 4.2.
  EXPECT_EQ(guest.TakeOutbox(), std::vector<std::string>{R"({"t":"down","id":1,"x":0.0312,"y":0.0938,"w":4.2,"fade":false})"});
  for (int i = 0; i < 2'500; ++i) {
    // The x of 1.2 is clamped to 1, which is why the expected messages start with 1.
    guest.Move(1.2, 0.5);
    // Moves 1,000 and 2,000 each complete a full piece, which is queued at once without waiting
    // for Flush. The remaining 500 stay back.
    if (i == 999 || i == 1'999) {
      EXPECT_EQ(guest.Outbox().size(), 1u) << i;
      EXPECT_EQ(guest.TakeOutbox()[0].substr(0, 24), R"({"t":"pts","id":1,"p":[1)");
    }
  }
  EXPECT_TRUE(guest.Outbox().empty());
  if (GetParam() == GuestRestSentBy::Flush) {
    guest.Flush();
    const auto flushed = guest.TakeOutbox();
    ASSERT_EQ(flushed.size(), 2u);
    // 500 points are 1,000 numbers with 999 commas between them, plus 2 commas between the
    // message's three members.
    EXPECT_EQ(std::count(flushed[0].begin(), flushed[0].end(), ','), 2 * 500 - 1 + 2);
    EXPECT_EQ(flushed[1], R"({"t":"ptr","x":1,"y":0.5})");
  } else {
    guest.Up(kGuestT0);
    const auto ended = guest.TakeOutbox();
    // Only the first and the last message are fixed here: the rest of the points must come before
    // the up.
    ASSERT_GE(ended.size(), 2u);
    EXPECT_EQ(ended.front().substr(0, 24), R"({"t":"pts","id":1,"p":[1)");
    EXPECT_EQ(std::count(ended.front().begin(), ended.front().end(), ','), 2 * 500 - 1 + 2);
    EXPECT_EQ(ended.back(), R"({"t":"up","id":1})");
  }
}

INSTANTIATE_TEST_SUITE_P(Rest, MarkupGuestSideRestTest, ::testing::Values(GuestRestSentBy::Flush, GuestRestSentBy::Up),
                         [](const ::testing::TestParamInfo<GuestRestSentBy>& info) {
                           return std::string(info.param == GuestRestSentBy::Flush ? "AtFlush" : "AtUp");
                         });

TEST(MarkupGuestSideTest, MovesPastTenThousandPointsMoveOnlyThePointer) {
  MarkupGuestSide guest = InGuest();
  guest.Down(0.5, 0.5, 4, false, kGuestT0);
  // The down is point 1, so the first 9,999 moves fill the stroke and the other 500 must not
  // lengthen it.
  for (int i = 0; i < 10'499; ++i) guest.Move(i % 2 == 0 ? 0.25 : 0.75, 0.5);
  guest.Up(kGuestT0);
  // Strokes are keyed by author id and stroke id.
  EXPECT_EQ(guest.Strokes().at({5, 1}).PointCount(), 10'000u);
  const auto sent = guest.TakeOutbox();
  EXPECT_EQ(sent.back(), R"({"t":"up","id":1})");
}

TEST(MarkupGuestSideTest, ClearMineIsAllowedWhileDrawingIsOff) {
  MarkupGuestSide guest = InGuest();
  guest.Down(0.5, 0.5, 4, false, kGuestT0);
  guest.Up(kGuestT0);
  guest.TakeOutbox();
  ASSERT_TRUE(guest.Receive(R"({"t":"draw","on":false})", kGuestT0));
  // With drawing off the press queues nothing, but ClearMine below still sends its clear and
  // removes the earlier stroke.
  guest.Down(0.5, 0.5, 4, false, kGuestT0);
  EXPECT_TRUE(guest.Outbox().empty());
  guest.ClearMine();
  EXPECT_EQ(guest.TakeOutbox(), std::vector<std::string>{R"({"t":"clear"})"});
  EXPECT_TRUE(guest.Strokes().empty());
}

TEST(MarkupGuestSideTest, ChooseColourRefusesTakenColours) {
  MarkupGuestSide guest = InGuest();
  EXPECT_FALSE(guest.ChooseColour(0));  // the host's
  EXPECT_FALSE(guest.ChooseColour(1));  // its own
  EXPECT_FALSE(guest.ChooseColour(3));  // member 3's
  // The palette has 12 colours, 0 to 11, so 12 is past its end.
  EXPECT_FALSE(guest.ChooseColour(12));
  EXPECT_TRUE(guest.ChooseColour(2));
  EXPECT_EQ(guest.TakeOutbox(), std::vector<std::string>{R"({"t":"color","c":2})"});
  // Choosing only sends the request; the guest's own colour is still the one the host allowed.
  EXPECT_EQ(guest.Mine(), 0xFFFFD60A);
}

}  // namespace
}  // namespace pelmorant
