// Stepping a pen colour through the palette past the colours others use.
#include <gtest/gtest.h>

#include <vector>

#include "model/ink/InkColorStep.h"

namespace pelmorant {
namespace {

using C = InkColor;

std::vector<InkColor> AllBut(InkColor kept) {
  std::vector<InkColor> taken;
  for (std::int32_t i = 0; i < kInkColorCount; ++i) {
    if (static_cast<InkColor>(i) != kept) taken.push_back(static_cast<InkColor>(i));
  }
  return taken;
}

TEST(InkColorStepTest, StepsWrapAroundAndPassOverTakenColours) {
  const struct Case {
    InkColor From;
    std::int32_t Steps;
    std::vector<InkColor> Taken;
    InkColor To;
  } cases[] = {
      {C::Blue, -1, {C::Green}, C::Yellow},
      {C::Grey, 1, {C::Green}, C::Red},
      {C::Red, -1, {}, C::Grey},
      {C::Yellow, 2, {C::Green, C::Blue}, C::White},
      {C::Red, 0, {C::Red}, C::Red},
      {C::Red, 13, {}, C::Yellow},
      {C::Red, -25, {}, C::Grey},
      {C::Red, 2'147'483'647, AllBut(C::Red), C::Red},
      // Two free colours: odd steps swap them, even ones come back.
      {C::Pink, 5, {C::Red, C::Yellow, C::Green, C::Blue, C::Black, C::White, C::Orange, C::Purple, C::Cyan, C::Brown},
       C::Grey},
      {C::Pink, -2'147'483'647 - 1, {C::Red, C::Yellow, C::Green, C::Blue, C::Black, C::White, C::Orange, C::Purple,
                                     C::Cyan, C::Brown},
       C::Pink},
      // Every other colour taken: the step comes back round and stays.
      {C::Cyan, 3, AllBut(C::Cyan), C::Cyan},
      // Its own colour taken as well: it still stays.
      {C::Cyan, -1, AllBut(C::White), C::White},
      {C::Cyan, 1, AllBut(C::Grey), C::Grey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepPast(c.From, c.Steps, c.Taken), c.To)
        << static_cast<int>(c.From) << " by " << c.Steps << " with " << c.Taken.size() << " taken";
  }
  std::vector<InkColor> all = AllBut(C::Red);
  all.push_back(C::Red);
  EXPECT_EQ(StepPast(C::Orange, 4, all), C::Orange);
}

}  // namespace
}  // namespace pelmorant
