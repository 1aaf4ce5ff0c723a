#include "engine/clips/BaseSourceSwitch.h"

#include <gtest/gtest.h>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using R = SwitchRequestResult;
using Switch = SwitchState;

TEST(BaseSourceSwitchTest, ANewSwitchTicksLive) {
  BaseSourceSwitch sw(15);
  EXPECT_EQ(sw.State(), Switch::Live);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::Live, 0, false}));
}

// A length of 15 gives 16 steps of 256 / 16 = 16: ticks 1 to 15 return 16 to 240, and tick 16
// reaches 256. The restart flag is set on the first tick only.
TEST(BaseSourceSwitchTest, AFadeToTheStandInTakesLengthPlusOneTicksAndRestartsTheClipOnce) {
  BaseSourceSwitch sw(15);
  EXPECT_EQ(sw.RequestStandIn(true), R::Accepted);
  EXPECT_EQ(sw.State(), Switch::SwitchingToStandIn);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::SwitchingToStandIn, 16, true}));
  for (int tick = 2; tick <= 15; ++tick)
    EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::SwitchingToStandIn, 16 * tick, false}));
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::StandIn, 256, false}));
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::StandIn, 256, false}));
  // Being there already counts before the missing clip does, so the answer is not NoClipReady.
  EXPECT_EQ(sw.RequestStandIn(false), R::AlreadyThere);
}

// A length of 0 leaves a single step of 256, and that one tick still carries the restart flag.
TEST(BaseSourceSwitchTest, ALengthOfZeroCutsOnTheNextTick) {
  BaseSourceSwitch sw(0);
  EXPECT_EQ(sw.RequestStandIn(true), R::Accepted);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::StandIn, 256, true}));
  EXPECT_EQ(sw.RequestLive(true), R::Accepted);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::Live, 0, false}));
}

TEST(BaseSourceSwitchTest, RefusedRequestsChangeNothing) {
  BaseSourceSwitch sw(15);
  EXPECT_EQ(sw.RequestStandIn(false), R::NoClipReady);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::Live, 0, false}));
  EXPECT_EQ(sw.RequestLive(true), R::AlreadyThere);
  sw.RequestStandIn(true);
  // Length plus one ticks finish the fade, so the next request is made from StandIn and not in the
  // middle of a fade.
  for (int i = 0; i < 16; ++i) sw.Tick();
  EXPECT_EQ(sw.RequestLive(false), R::LiveSourceUnavailable);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::StandIn, 256, false}));
}

TEST(BaseSourceSwitchTest, AReversedFadeGoesBackFromWhereItWas) {
  BaseSourceSwitch sw(15);
  sw.RequestStandIn(true);
  // Five ticks bring the weight to 5 * 16 = 80, so the first tick back gives 64.
  for (int i = 0; i < 5; ++i) sw.Tick();
  EXPECT_EQ(sw.RequestLive(true), R::Accepted);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::SwitchingToLive, 64, false}));
  EXPECT_EQ(sw.RequestLive(true), R::AlreadyThere);
  // Back towards the Stand-In: the clip goes on where it was.
  EXPECT_EQ(sw.RequestStandIn(true), R::Accepted);
  // The weight never got down to 0, so the clip was still showing and must not restart.
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::SwitchingToStandIn, 80, false}));
  EXPECT_EQ(sw.RequestLive(true), R::Accepted);
  for (int weight : {64, 48, 32, 16}) EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::SwitchingToLive, weight, false}));
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::Live, 0, false}));
}

// No tick has passed, so the weight is still 0 and there is nothing to fade. The restart that was
// due is dropped as well.
TEST(BaseSourceSwitchTest, LiveRightAfterAStandInRequestIsLiveAtOnceWithoutARestart) {
  BaseSourceSwitch sw(15);
  sw.RequestStandIn(true);
  EXPECT_EQ(sw.RequestLive(true), R::Accepted);
  EXPECT_EQ(sw.State(), Switch::Live);
  EXPECT_EQ(sw.Tick(), (SwitchFrame{Switch::Live, 0, false}));
}

// Both ends of the range are allowed, and the first values outside it are refused by the
// constructor.
TEST(BaseSourceSwitchTest, TheLengthIsZeroTo255) {
  ExpectArgumentError([] { BaseSourceSwitch(256); }, ArgumentOutOfRangeError::kDefaultMessage, "length");
  ExpectArgumentError([] { BaseSourceSwitch(-1); }, ArgumentOutOfRangeError::kDefaultMessage, "length");
  EXPECT_NO_THROW(BaseSourceSwitch(0));
  EXPECT_NO_THROW(BaseSourceSwitch(255));
}

}  // namespace
}  // namespace pelmorant
