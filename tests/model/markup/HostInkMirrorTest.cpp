/*
 * Runs HostInkMirror against a real ScreenInk in two ways. The table cases change the ink step by
 * step and compare the exact messages that Changes returns for the shared rectangle. The round
 * trip feeds those messages to a MarkupGuestSide and compares its scene with one worked out
 * directly from the host's ink. In both, one ink and one mirror last through all the steps, so ids
 * and what was already sent carry over and the order of steps matters.
 */
#include "model/markup/HostInkMirror.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/ink/ScreenInk.h"
#include "model/markup/MarkupGuestSide.h"
#include "model/markup/MarkupMirrorWire.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

// The shared rectangle: x 100 to 300, y 100 to 200, on a monitor of scale 1.5.
constexpr InkRect kMirrorArea{100, 100, 200, 100};
constexpr double kMirrorScale = 1.5;
// One millisecond, at ten million ticks to the second, so 33 * kMirrorMs is 33 ms.
constexpr std::int64_t kMirrorMs = 10'000;  // Screen Ink ticks

// One change to the ink, then the mirror's list at `Now`.
struct MirrorStep {
  // Takes the mirror as well as the ink, because some steps call Reset instead of drawing.
  std::function<void(ScreenInk&, HostInkMirror&)> Change;
  std::int64_t Now;
  // Compared as a whole, so the order and the number of messages count; an empty list means
  // nothing may be sent.
  std::vector<std::string> Expected;
};

struct MirrorCase {
  const char* Name;
  std::vector<MirrorStep> Steps;
};

// Needs at least one point, since the first one opens the stroke. With `end` false the stroke
// stays open, so that a later step can extend it.
void MirrorStroke(ScreenInk& ink, std::vector<InkPoint> points, bool end) {
  EXPECT_TRUE(ink.BeginStroke(points.front(), InkColor::Blue, 6));
  for (std::size_t i = 1; i < points.size(); ++i) ink.ExtendStroke(points[i]);
  if (end) ink.EndStroke(0);
}

// The width 4 is MirrorStroke's 6 divided by the scale 1.5, and the colour is the same blue.
std::string MirrorDown(std::int32_t id, double x, double y) {
  return MarkupWire::Mirror::Down(id, x, y, 4, false, InkColor::Blue);
}

std::string MirrorPts(std::int32_t id, std::vector<InkPoint> points) { return MarkupWire::Mirror::Pts(id, points); }

// Points 1 to 2,499 of a long stroke along y 150: x fractions of 0.0004 steps.
std::vector<InkPoint> MirrorLongRun(int first, int last) {
  std::vector<InkPoint> points;
  // Matches ink x of 100 + i * 0.08 in an area 200 wide: i * 0.08 / 200 is i * 0.0004, so point
  // 1,000 lies at 0.4 and point 2,499 at 0.9996.
  for (int i = first; i <= last; ++i) points.push_back({static_cast<float>(i * 4 / 10000.0), 0.5f});
  return points;
}

const MirrorCase kMirrorCases[] = {
    {"StrokeOutsideSendsNothingNorItsErasing",
     {{[](ScreenInk& ink, HostInkMirror&) {
         MirrorStroke(ink, {{10, 10}, {20, 20}}, true);
       },
       0,
       {}},
      {[](ScreenInk& ink, HostInkMirror&) { ink.Strokes.clear(); }, 40 * kMirrorMs, {}}}},
    {"TwoCrossingsAreTwoPiecesAndTwoDeletes",
     {{[](ScreenInk& ink, HostInkMirror&) {
         // x 50 is outside, so the first piece opens at 150, which is (150 - 100) / 200 = 0.25,
         // and goes on to 160, or 0.3. The point at 350 closes it, and 250 opens a second piece at
         // 0.75. The guest therefore holds two ids for one ink stroke, and erasing that stroke
         // must delete both.
         MirrorStroke(ink, {{50, 150}, {150, 150}, {160, 150}, {350, 150}, {250, 150}, {260, 150}}, true);
       },
       0,
       {MirrorDown(1, 0.25, 0.5), MirrorPts(1, {{0.3f, 0.5f}}), HostInkMirror::Up(1), MirrorDown(2, 0.75, 0.5),
        MirrorPts(2, {{0.8f, 0.5f}}), HostInkMirror::Up(2)}},
      {[](ScreenInk& ink, HostInkMirror&) { ink.Strokes.clear(); },
       40 * kMirrorMs,
       {HostInkMirror::Delete(1), HostInkMirror::Delete(2)}}}},
    {"PointsBetweenDueCallsGoOutInThousands",
     {{[](ScreenInk& ink, HostInkMirror&) {
         MirrorStroke(ink, {{100, 150}}, false);
       },
       0,
       {MirrorDown(1, 0, 0.5)}},
      {[](ScreenInk& ink, HostInkMirror&) {
         // Point 0 already went out with the down message. These 2,499 points arrive at 10 ms,
         // when none are due yet, so that step expects nothing. The next step changes nothing and
         // gets them all at 33 ms, cut into 1,000, 1,000 and 499. Ending the stroke at 34 ms sends
         // the up at once.
         for (int i = 1; i < 2500; ++i) ink.ExtendStroke({static_cast<float>(100 + i * 0.08), 150});
       },
       10 * kMirrorMs,
       {}},
      {[](ScreenInk&, HostInkMirror&) {},
       33 * kMirrorMs,
       {MirrorPts(1, MirrorLongRun(1, 1000)), MirrorPts(1, MirrorLongRun(1001, 2000)),
        MirrorPts(1, MirrorLongRun(2001, 2499))}},
      {[](ScreenInk& ink, HostInkMirror&) { ink.EndStroke(0); }, 34 * kMirrorMs, {HostInkMirror::Up(1)}}}},
    {"RetypedTextKeepsItsIdUntilEmptied",
     {{[](ScreenInk& ink, HostInkMirror&) {
         // The position becomes (150 - 100) / 200 = 0.25 and (120 - 100) / 100 = 0.2, and the size
         // 30 / 1.5 = 20.
         EXPECT_TRUE(ink.BeginText({150, 120}, InkColor::Red, 30));
         ink.Type(U'a');
       },
       0,
       {MarkupWire::Mirror::Text(1, 0.25, 0.2, 20, "a", InkColor::Red)}},
      {[](ScreenInk& ink, HostInkMirror&) { ink.Type(U'b'); },
       1,
       {MarkupWire::Mirror::Text(1, 0.25, 0.2, 20, "ab", InkColor::Red)}},
      {[](ScreenInk& ink, HostInkMirror&) {
         // Code 8 is a backspace; two of them empty "ab". An emptied text is deleted at the
         // guests, so the letter typed next goes out under the new id 2, although the host is
         // still typing in the same place.
         ink.Type(8);
         ink.Type(8);
       },
       2,
       {HostInkMirror::Delete(1)}},
      {[](ScreenInk& ink, HostInkMirror&) { ink.Type(U'c'); },
       3,
       {MarkupWire::Mirror::Text(2, 0.25, 0.2, 20, "c", InkColor::Red)}},
      {[](ScreenInk&, HostInkMirror&) {}, 4, {}}}},
    {"TextMovedOutIsDeletedAndBackIsNew",
     {{[](ScreenInk& ink, HostInkMirror&) {
         EXPECT_TRUE(ink.BeginText({150, 120}, InkColor::Red, 30));
         ink.Type(U'a');
         ink.EndText();
       },
       0,
       {MarkupWire::Mirror::Text(1, 0.25, 0.2, 20, "a", InkColor::Red)}},
      {[](ScreenInk& ink, HostInkMirror&) {
         // The text is gripped one unit off its anchor in both directions, so moving to x 501 puts
         // the anchor at 500, outside the area, and the guests get a delete.
         EXPECT_TRUE(ink.BeginMove({151, 121}));
         ink.MoveTo({501, 121}, {0, 0, 1920, 1080});
       },
       1,
       {HostInkMirror::Delete(1)}},
      {[](ScreenInk& ink, HostInkMirror&) {
         // The same move goes on and brings the anchor back to x 200, or 0.5. Id 1 was deleted, so
         // the text returns as id 2.
         ink.MoveTo({201, 121}, {0, 0, 1920, 1080});
       },
       2,
       {MarkupWire::Mirror::Text(2, 0.5, 0.2, 20, "a", InkColor::Red)}}}},
    {"OwnWaveOnceAndAGuestsWaveNever",
     {{[](ScreenInk& ink, HostInkMirror&) {
         // The same pointer goes into both lists, which marks this wave as a guest's, and it is
         // not sent although it lies inside the area. Of the two others only the one at (200, 125)
         // is inside, giving 0.5 and 0.25. The next step still has all three in the ink and
         // expects nothing, so a wave goes out once.
         auto guests = std::make_shared<const ClickWave>(ClickWave{{150, 150}, InkColor::Green, {}});
         ink.Waves.push_back(guests);
         ink.GuestWaves.insert(guests);
         ink.Waves.push_back(std::make_shared<const ClickWave>(ClickWave{{200, 125}, InkColor::Red, {}}));
         ink.Waves.push_back(std::make_shared<const ClickWave>(ClickWave{{400, 125}, InkColor::Red, {}}));
       },
       0,
       {MarkupWire::Mirror::Wave(0.5, 0.25, InkColor::Red)}},
      {[](ScreenInk&, HostInkMirror&) {}, 1, {}}}},
    {"RightEdgeIsInsideAsOne",
     {{[](ScreenInk& ink, HostInkMirror&) {
         // The far corner of the area counts as inside and maps to exactly 1, 1. A stroke of a
         // single point sends no points message between its down and its up.
         MirrorStroke(ink, {{300, 200}}, true);
       },
       0,
       {MirrorDown(1, 1, 1), HostInkMirror::Up(1)}}}},
    {"ResetBeginsWithClearOnEmptyInk",
     {{[](ScreenInk&, HostInkMirror& mirror) { mirror.Reset(); }, 0, {MarkupWire::Cleared(0)}},
      {[](ScreenInk&, HostInkMirror&) {}, 1, {}}}},
    {"ResetSendsTheWholeInkAgainWithNewIds",
     {{[](ScreenInk& ink, HostInkMirror&) {
         // After Reset the finished stroke goes out again behind the clear, but as id 2: the
         // numbering goes on instead of starting over.
         MirrorStroke(ink, {{150, 150}}, true);
       },
       0,
       {MirrorDown(1, 0.25, 0.5), HostInkMirror::Up(1)}},
      {[](ScreenInk&, HostInkMirror& mirror) { mirror.Reset(); },
       1,
       {MarkupWire::Cleared(0), MirrorDown(2, 0.25, 0.5), HostInkMirror::Up(2)}}}},
};

class HostInkMirrorTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(HostInkMirrorTest, SendsWhatBringsTheGuestsUpToDate) {
  ScreenInk ink;
  ink.ToggleDraw();
  HostInkMirror mirror;
  for (std::size_t step = 0; step < GetParam().Steps.size(); ++step) {
    const MirrorStep& row = GetParam().Steps[step];
    row.Change(ink, mirror);
    // Each call reports only what changed since the call before, so a failing step can make the
    // later ones fail too.
    EXPECT_EQ(mirror.Changes(ink, kMirrorArea, kMirrorScale, row.Now), row.Expected) << "step " << step;
  }
}

// GoogleTest builds the test names from these, so each Name must be unique and made of ASCII
// letters and digits.
INSTANTIATE_TEST_SUITE_P(EdgeCases, HostInkMirrorTest, ::testing::ValuesIn(kMirrorCases),
                         [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.Name); });

TEST(HostInkMirrorUnitTest, FractionsClampedAndRoundedHalvesToEven) {
  EXPECT_EQ(HostInkMirror::Unit({300, 200}, kMirrorArea), (InkPoint{1, 1}));
  // Outside on both axes: x would be -0.25 and is clamped to 0, y would be 1.5 and is clamped to
  // 1.
  EXPECT_EQ(HostInkMirror::Unit({50, 250}, kMirrorArea), (InkPoint{0, 1}));
  // 0.00625 / 200 is 0.00003125, too small to survive the rounding, so the result is exactly 0.
  EXPECT_EQ(HostInkMirror::Unit({100.00625f, 100}, kMirrorArea), (InkPoint{0, 0}));
}

// What a guest should see of `ink`: each run of stroke points inside the area as one stroke, and
// every non-empty text inside it, at Unit positions with widths and sizes divided by the scale.
GuestScene MirrorExpectedScene(const ScreenInk& ink) {
  std::vector<SeenStroke> strokes;
  for (const auto& stroke : ink.Strokes) {
    std::vector<InkPoint> run;
    // Turns the collected run into one stroke. It does nothing on an empty run, so several outside
    // points in a row, or a stroke wholly outside, add no empty strokes.
    const auto close = [&] {
      if (run.empty()) return;
      // Alpha is 1 because the mirrored strokes do not fade. The width is rounded to one decimal,
      // as for 9 / 1.5 = 6.
      strokes.push_back({ScreenInk::Argb(stroke->Color()),
                         static_cast<float>(MarkupWire::Round(stroke->Width() / kMirrorScale, 1)), 1,
                         std::make_shared<const std::vector<InkPoint>>(std::move(run))});
      // The run is used again after being moved from, so it is put back to a known empty state.
      run.clear();
    };
    for (const InkPoint point : stroke->Points()) {
      if (kMirrorArea.Contains(point)) {
        run.push_back(HostInkMirror::Unit(point, kMirrorArea));
      } else {
        close();
      }
    }
    // A stroke that ends inside the area has no outside point after it to close its last run.
    close();
  }
  std::vector<SeenText> texts;
  for (const auto& text : ink.Texts) {
    // Only the anchor decides whether a text is inside, not the extent of its letters.
    if (text->Text().empty() || !kMirrorArea.Contains(text->At())) continue;
    texts.push_back({ScreenInk::Argb(text->Color()), HostInkMirror::Unit(text->At(), kMirrorArea),
                     MarkupWire::TextSize(static_cast<float>(text->Size() / kMirrorScale)), text->Text()});
  }
  GuestScene scene;
  // With nothing to show, the scene keeps its default list. The comparisons dereference the lists
  // of both scenes, so that default has to be an empty list and not null.
  if (!strokes.empty()) scene.Strokes = std::make_shared<const std::vector<SeenStroke>>(std::move(strokes));
  if (!texts.empty()) scene.Texts = std::make_shared<const std::vector<SeenText>>(std::move(texts));
  return scene;
}

// A scene's strokes as plain values: records compare their point lists by identity, and the
// guest's lists are its own.
using MirrorStrokeValue = std::tuple<std::uint32_t, float, float, std::vector<InkPoint>>;

std::vector<MirrorStrokeValue> MirrorStrokeValues(const GuestScene& scene) {
  std::vector<MirrorStrokeValue> values;
  for (const SeenStroke& stroke : *scene.Strokes) {
    values.emplace_back(stroke.Argb, stroke.Width, stroke.Alpha, *stroke.Points);
  }
  return values;
}

// A host draws, types, waves and erases; a guest that is in reads every list the mirror returns
// and then shows exactly the host's ink inside the shared rectangle.
TEST(HostInkMirrorRoundTripTest, GuestSeesTheHostsInkInsideTheArea) {
  // The guest is given UTC ticks while the mirror gets ticks counted from 0; kUtc + now keeps the
  // two in step.
  constexpr std::int64_t kUtc = 638'000'000'000'000'000;
  MarkupGuestSide guest("Ann");
  guest.Connected();
  guest.Receive(R"({"t":"you","id":20})", kUtc);
  guest.Receive(R"({"t":"allow","rgb":"#FFD60A"})", kUtc);
  ScreenInk ink;
  ink.ToggleDraw();
  HostInkMirror mirror;
  // Makes the first list begin with a clear, as it would for guests who are only now let in.
  mirror.Reset();
  const std::vector<std::function<void()>> steps = {
      [&] {
        MirrorStroke(ink, {{50, 150}, {150, 150}, {160, 160}, {350, 150}, {250, 150}, {260, 190}}, true);
      },
      [&] {
        EXPECT_TRUE(ink.BeginStroke({120, 110}, InkColor::Green, 9));
        // 1,499 more points, so this stroke needs more than one points message. x stays below 270
        // and y below 135, so the whole stroke is inside.
        for (int i = 1; i < 1500; ++i) ink.ExtendStroke({static_cast<float>(120 + i * 0.1), 110 + (i % 50) * 0.5f});
      },
      [&] { ink.EndStroke(0); },
      [&] {
        EXPECT_TRUE(ink.BeginText({150, 120}, InkColor::Red, 30));
        ink.Type(U'h');
        ink.Type(U'i');
      },
      [&] {
        // Waves are not compared below; this step shows that one leaves the strokes and texts as
        // they were.
        ink.Waves.push_back(std::make_shared<const ClickWave>(ClickWave{{200, 150}, InkColor::Red, {}}));
      },
      [&] {
        // The erased spot is a point of the first stroke that lies outside the shared area, so the
        // guest has to follow a change it could not see happen.
        EXPECT_TRUE(ink.Erase({350, 150}, 1));
      },
      [&] {
        MirrorStroke(ink, {{400, 400}, {410, 410}}, true);
      },
      [&] { mirror.Reset(); },
      [&] { ink.Clear(); },
  };
  std::int64_t now = 0;
  for (std::size_t step = 0; step < steps.size(); ++step) {
    steps[step]();
    // 40 ms is past the 33 ms at which waiting points go out in the table above, so each step's
    // points have arrived before the scenes are compared.
    now += 40 * kMirrorMs;
    for (const std::string& message : mirror.Changes(ink, kMirrorArea, kMirrorScale, now)) {
      guest.Receive(message, kUtc + now);
    }
    const GuestScene scene = guest.Scene(kUtc + now);
    const GuestScene expected = MirrorExpectedScene(ink);
    EXPECT_EQ(MirrorStrokeValues(scene), MirrorStrokeValues(expected)) << "step " << step;
    EXPECT_EQ(*scene.Texts, *expected.Texts) << "step " << step;
  }
}

}  // namespace
}  // namespace pelmorant
