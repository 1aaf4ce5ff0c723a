/*
 * Pins down the exact text of the messages the markup writers produce, for the host, a guest, the
 * host's mirrored ink and the catch-up for a newcomer. The writers return finished strings, so
 * each is compared whole, and the order of members, the number format and the escapes all count.
 * The writers differ in precision: guest and mirror messages round their coordinates, while the
 * catch-up writes the stored floats so that they read back unchanged. The remaining tests cover
 * the size limit of a points message and that round trip.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/ink/InkPoint.h"
#include "model/markup/MarkupCatchUpWire.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupMirrorWire.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

const std::string kToken = "0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef";
// Chosen to show the difference in precision: 0.03125 and 0.123456 become 0.0312 and 0.1235 in
// guest and mirror messages but stay as they are in the catch-up.
const std::vector<InkPoint> kPoints = {{0.5f, 0.25f}, {0.03125f, 1}, {0.123456f, 0}};

// The colours stand in the order of their numbers, 0 to 11, so "color":2 in a roster entry means
// the third one, Green. Both rosters below end with this list, whatever guests they hold.
const std::string kPalette =
    R"("colors":[{"name":"Red","rgb":"#FF1E1E"},{"name":"Yellow","rgb":"#FFD60A"},)"
    R"({"name":"Green","rgb":"#00C853"},{"name":"Blue","rgb":"#0A6CFF"},{"name":"Black","rgb":"#000000"},)"
    R"({"name":"White","rgb":"#FFFFFF"},{"name":"Orange","rgb":"#FF8C00"},{"name":"Purple","rgb":"#8E44EC"},)"
    R"({"name":"Pink","rgb":"#FF4FA3"},{"name":"Cyan","rgb":"#00C8E6"},{"name":"Brown","rgb":"#8B5A2B"},)"
    R"({"name":"Grey","rgb":"#8C8C8C"}])";

TEST(MarkupWritersTest, WriteTheExactTextOfEveryMessage) {
  // The first name is deliberately untidy: the roster writer cleans it to "AnnLee" instead of
  // relying on the caller.
  const std::vector<MarkupWire::RosterMember> roster = {{4, "  Ann\tLee  ", InkColor::Green},
                                                        {9, "Bo", InkColor::Pink}};
  // Optional members are left out, not written as null: a denial without a reason has no "why",
  // and an aspect at scale 1 has no "scale". Whole numbers are written without a decimal point, as
  // in "y":1.
  const struct {
    // Names the row in a failure message, which matters because several messages of different
    // writers share the same "t".
    std::string_view Case;
    std::string Text, Expected;
  } cases[] = {
      // The host's messages.
      {"allow", MarkupWire::Allow(3, InkColor::Orange), R"({"t":"allow","to":3,"color":6,"rgb":"#FF8C00"})"},
      {"deny", MarkupWire::Deny(3, std::nullopt), R"({"t":"deny","to":3})"},
      {"deny full", MarkupWire::Deny(3, MarkupWire::DenyReason::Full), R"({"t":"deny","to":3,"why":"full"})"},
      {"deny timeout", MarkupWire::Deny(3, MarkupWire::DenyReason::Timeout), R"({"t":"deny","to":3,"why":"timeout"})"},
      {"deny late", MarkupWire::Deny(3, MarkupWire::DenyReason::Late), R"({"t":"deny","to":3,"why":"late"})"},
      {"remove", MarkupWire::Remove(3), R"({"t":"remove","to":3})"},
      {"draw on", MarkupWire::Draw(3, true), R"({"t":"draw","to":3,"on":true})"},
      {"draw off", MarkupWire::Draw(3, false), R"({"t":"draw","to":3,"on":false})"},
      {"roster", MarkupWire::Roster(roster, InkColor::Blue),
       R"({"t":"guests","host":3,"list":[{"id":4,"name":"AnnLee","rgb":"#00C853","color":2},)"
       R"({"id":9,"name":"Bo","rgb":"#FF4FA3","color":8}],)" +
           kPalette + "}"},
      {"empty roster", MarkupWire::Roster({}, InkColor::Red), R"({"t":"guests","host":0,"list":[],)" + kPalette + "}"},
      {"aspect at scale 1", MarkupWire::Aspect(1920, 1080, 1), R"({"t":"aspect","w":1920,"h":1080})"},
      {"aspect at scale 1.23456", MarkupWire::Aspect(2560, 1440, 1.23456f),
       R"({"t":"aspect","w":2560,"h":1440,"scale":1.235})"},
      {"aspect at scale 1.5", MarkupWire::Aspect(800, 600, 1.5f), R"({"t":"aspect","w":800,"h":600,"scale":1.5})"},
      {"end", MarkupWire::End(), R"({"t":"end"})"},
      {"code", MarkupWire::Code(), R"({"t":"code"})"},
      // The host's notices about a guest's markup, and the mirror's own "clear" and "up".
      {"clear notice", MarkupWire::Cleared(5), R"({"t":"clear","from":5})"},
      {"up notice", MarkupWire::Up(5, 7), R"({"t":"up","from":5,"id":7})"},
      {"hide pointer", MarkupWire::HidePointer(5), R"({"t":"ptr","from":5})"},
      {"mirror clear", MarkupWire::Cleared(0), R"({"t":"clear","from":0})"},
      {"mirror up", MarkupWire::Up(0, 7), R"({"t":"up","from":0,"id":7})"},
      // A guest's messages: coordinates to 4 decimals after clamping, widths to 1.
      {"join", MarkupWire::Guest::Join("Zo\xC3\xAB "), R"({"t":"join","name":"Zo\u00EB","v":1})"},
      {"resume", MarkupWire::Guest::Resume(kToken), R"({"t":"resume","token":")" + kToken + R"("})"},
      {"got", MarkupWire::Guest::Got(), R"({"t":"got"})"},
      {"guest down", MarkupWire::Guest::Down(1, 0.03125, 1.5, 2.25, false),
       R"({"t":"down","id":1,"x":0.0312,"y":1,"w":2.2,"fade":false})"},
      {"guest pts", MarkupWire::Guest::Pts(1, kPoints), R"({"t":"pts","id":1,"p":[0.5,0.25,0.0312,1,0.1235,0]})"},
      {"guest up", MarkupWire::Guest::Up(1), R"({"t":"up","id":1})"},
      {"guest pointer", MarkupWire::Guest::Pointer(0.5, -0.2), R"({"t":"ptr","x":0.5,"y":0})"},
      {"guest pointer left", MarkupWire::Guest::PointerLeft(), R"({"t":"ptr"})"},
      {"guest wave", MarkupWire::Guest::Wave(0.25, 0.75), R"({"t":"wave","x":0.25,"y":0.75})"},
      {"guest text", MarkupWire::Guest::Text(2, 0.1, 0.2, "Hi \"there\"\r\n"),
       R"({"t":"text","id":2,"x":0.1,"y":0.2,"s":32,"v":"Hi \u0022there\u0022\n"})"},
      {"guest clear", MarkupWire::Guest::Clear(), R"({"t":"clear"})"},
      {"guest color", MarkupWire::Guest::Color(6), R"({"t":"color","c":6})"},
      // The host's mirrored ink: "from" 0 first, "rgb" last.
      {"mirror down", MarkupWire::Mirror::Down(3, 0.5, 0.5, 4.25, true, InkColor::Red),
       R"({"t":"down","from":0,"id":3,"x":0.5,"y":0.5,"w":4.2,"fade":true,"rgb":"#FF1E1E"})"},
      {"mirror pts", MarkupWire::Mirror::Pts(3, kPoints),
       R"({"t":"pts","from":0,"id":3,"p":[0.5,0.25,0.0312,1,0.1235,0]})"},
      {"mirror del", MarkupWire::Mirror::Del(3), R"({"t":"del","from":0,"id":3})"},
      {"mirror text", MarkupWire::Mirror::Text(4, 0.5, 1.25, 21.25, "Note \xF0\x9F\x98\x80", InkColor::Blue),
       R"({"t":"text","from":0,"id":4,"x":0.5,"y":1,"s":21.2,"v":"Note \uD83D\uDE00","rgb":"#0A6CFF"})"},
      {"mirror wave", MarkupWire::Mirror::Wave(0.5, 0.5, InkColor::Yellow),
       R"({"t":"wave","from":0,"x":0.5,"y":0.5,"rgb":"#FFD60A"})"},
      // The host's catch-up: "to" and "from" first, the single values as held.
      {"catch-up down", MarkupWire::CatchUp::Down(7, 4, 1, 0.1f, 0.123456f, 4.5f, false),
       R"({"t":"down","to":7,"from":4,"id":1,"x":0.1,"y":0.123456,"w":4.5,"fade":false})"},
      {"catch-up pts", MarkupWire::CatchUp::Pts(7, 4, 1, kPoints),
       R"({"t":"pts","to":7,"from":4,"id":1,"p":[0.5,0.25,0.03125,1,0.123456,0]})"},
      {"catch-up up", MarkupWire::CatchUp::Up(7, 4, 1), R"({"t":"up","to":7,"from":4,"id":1})"},
      {"catch-up text", MarkupWire::CatchUp::Text(7, 4, 2, 0.5f, 0.5f, 13.5f, "x\ty"),
       R"({"t":"text","to":7,"from":4,"id":2,"x":0.5,"y":0.5,"s":13.5,"v":"xy"})"},
  };
  // A mismatch does not stop the loop, so one run reports each row that differs.
  for (const auto& c : cases) EXPECT_EQ(c.Text, c.Expected) << c.Case;
}

TEST(MarkupWritersTest, APointsMessageHoldsOneToAThousandPoints) {
  // 1,000 points is the largest list accepted. The writers throw on a longer or an empty list and
  // do not split it, so a caller with more points has to cut them into pieces first, as the
  // session's catch-up does with its pieces of 1,000.
  const std::vector<InkPoint> thousand(1'000, InkPoint{0.5f, 0.5f}), tooMany(1'001, InkPoint{0.5f, 0.5f});
  EXPECT_NO_THROW(MarkupWire::Guest::Pts(1, thousand));
  EXPECT_THROW(MarkupWire::Guest::Pts(1, tooMany), std::invalid_argument);
  // An empty list is an error too, so a caller with nothing to send must skip the call.
  EXPECT_THROW(MarkupWire::Mirror::Pts(1, {}), std::invalid_argument);
  EXPECT_THROW(MarkupWire::CatchUp::Pts(2, 1, 1, tooMany), std::invalid_argument);
}

TEST(MarkupWritersTest, WrittenPointsReadBackAsTheyWereSent) {
  std::vector<InkPoint> points;
  // The points run from (0, 1) to (0.999, 0), which stays within the range of a coordinate.
  // Dividing by 999 gives values with no short decimal form, such as 1 - 1/999, about 0.998999;
  // rounding to 4 decimals would make it 0.999 and fail the comparison.
  for (int i = 0; i < 1'000; ++i) points.push_back({static_cast<float>(i) / 1'000, 1 - static_cast<float>(i) / 999});
  const auto read = MarkupWire::Read(MarkupWire::CatchUp::Pts(7, 4, 1, points), MarkupWire::Points);
  // The floats are compared for exact equality, so the written digits must be enough to restore
  // each one. Fewer digits would shift a newcomer's copy of a stroke slightly from the one held by
  // the session.
  EXPECT_EQ(read, points);
}

}  // namespace
}  // namespace pelmorant
