/*
 * Checks how wheel deltas add up to whole steps, with 120 units to a step and the remainder
 * carried to the next turn. A table lists the turns of each case; they go through one counter in
 * order, and only the result of the last turn is compared.
 */
#include "model/ink/InkWheel.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pelmorant {
namespace {

// Separate bits, so they can be combined. Alt with Shift is 5, which matches neither wheel
// although the Alt bit is set.
constexpr std::int32_t kAlt = 1, kCtrl = 2, kShift = 4;

struct WheelTurnCase {
  const char* What;
  // Deltas turned one after another with these modifiers held; the colour wheel is Alt, the
  // size wheel Ctrl (or as given).
  std::vector<std::pair<std::int32_t, std::int32_t>> Deltas;
  // The last turn's result: none, or the wheel and steps.
  std::optional<std::pair<InkWheel, std::int32_t>> Last;
  // Left at Ctrl except in the tie case, which gives both wheels Alt.
  std::int32_t SizeModifiers = kCtrl;
};

// Two turns of -100 make -200, which is one step back with -80 left over. Where a rest is dropped,
// 100 and a later 40 give no step, though together they would pass 120.
TEST(InkWheelCounterTest, TurnsDeltasIntoStepsKeepingTheRestPerWheel) {
  const std::vector<WheelTurnCase> cases = {
      {"one notch", {{kAlt, 120}}, std::pair{InkWheel::Colour, 1}},
      {"a notch back", {{kAlt, -120}}, std::pair{InkWheel::Colour, -1}},
      {"three small notches make one step", {{kAlt, 40}, {kAlt, 40}, {kAlt, 40}}, std::pair{InkWheel::Colour, 1}},
      {"two small notches make none yet", {{kAlt, 40}, {kAlt, 40}}, std::pair{InkWheel::Colour, 0}},
      {"the rest keeps its sign", {{kAlt, -100}, {kAlt, -100}}, std::pair{InkWheel::Colour, -1}},
      {"a switch of wheel drops the size rest", {{kCtrl, 100}, {kAlt, 120}}, std::pair{InkWheel::Colour, 1}},
      {"the size rest is gone after the colour wheel", {{kCtrl, 100}, {kAlt, 10}, {kCtrl, 40}},
       std::pair{InkWheel::Size, 0}},
      {"two notches at once", {{kCtrl, 240}}, std::pair{InkWheel::Size, 2}},
      {"no modifiers turn nothing", {{0, 120}}, std::nullopt},
      {"a combination of neither wheel", {{kAlt | kShift, 120}}, std::nullopt},
      {"an inactive turn drops the rest", {{kAlt, 100}, {kShift, 120}, {kAlt, 40}}, std::pair{InkWheel::Colour, 0}},
      {"the colour wheel wins a tie", {{kAlt, 120}}, std::pair{InkWheel::Colour, 1}, kAlt},
  };
  for (const WheelTurnCase& c : cases) {
    // The counter remembers its rest and wheel between turns, so each case needs a new one.
    InkWheelCounter counter;
    std::optional<InkWheelTurn> last;
    for (const auto& [modifiers, delta] : c.Deltas) last = counter.Turn(modifiers, kAlt, c.SizeModifiers, delta);
    // Has to be fatal: the checks below read c.Last on the strength of last being set.
    ASSERT_EQ(last.has_value(), c.Last.has_value()) << c.What;
    if (last) {
      EXPECT_EQ(last->Wheel, c.Last->first) << c.What;
      EXPECT_EQ(last->Steps, c.Last->second) << c.What;
    }
  }
}

}  // namespace
}  // namespace pelmorant
