#include "model/pets/PetClimb.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/pets/PetAnimation.h"
#include "support/Milliseconds.h"

namespace pelmorant {
namespace {

using testing::Ms;

std::shared_ptr<const OverlayAnimation> Clip(std::int32_t ms) {
  const std::vector<std::uint8_t> white(16, 255);
  std::vector<std::optional<OverlayPlanes>> frames{OverlayPlanes::Create(white, 8, 2, 2, 0, 0, 1.0)};
  return std::make_shared<const OverlayAnimation>(std::move(frames), std::vector<std::int32_t>{ms});
}

// A pet with every clip a climbing pet needs: loops of 100 ms that may hand over at any cycle
// start, and actions that play for the time the climbing pet allows for them.
PetAnimation ClimbingPet(std::int32_t idleMs = 100) {
  const auto loop = [](const char* name, std::int32_t ms, const char* pose) {
    return PetLoop{name, Clip(ms), std::make_shared<const std::vector<double>>(std::vector<double>{0}), pose};
  };
  const auto action = [](const char* name, std::int32_t ms, const char* from, const char* to, bool interrupts) {
    return PetAction{name, Clip(ms), from, to, interrupts};
  };
  return PetAnimation({loop("idle", idleMs, "rest"), loop("walk", 100, "rest"), loop("walkLeft", 100, "rest"),
                       loop("sleep", 100, "asleep")},
                      {action("fallAsleep", 800, "rest", "asleep", false), action("wakeUp", 800, "asleep", "rest", false),
                       action("jump", 800, "rest", "rest", false), action("ball", 1600, "rest", "rest", false),
                       action("fall", 1000, "rest", "rest", true), action("lick", 1600, "rest", "rest", false)},
                      std::make_shared<PetState>());
}

// A 200-pixel face. With a 100x100 overlay whose feet are at its bottom middle, the corners the
// pet takes are: left shoulder (660, 520), right shoulder (1160, 520), head (910, 160).
const FaceBox kFace{860, 300, 1060, 500};
const PointI kLeftShoulder{660, 520};
const PointI kRightShoulder{1160, 520};
const PointI kHead{910, 160};

// Drives one climbing pet as the engine's face-following loop does: a step every 33 ms, and
// the overlay moved to every corner a step gives.
struct Climber {
  explicit Climber(PixelRect start, std::int32_t idleMs = 100) : Pet(ClimbingPet(idleMs)), Rect(start) {}

  std::optional<PointI> Step(bool shaken = false) {
    const auto moved = Climb.Step(Now, Face, shaken, Rect, PointF{50, 100}, Pet);
    if (moved) {
      Rect.X = moved->X;
      Rect.Y = moved->Y;
    }
    Now += Ms(33);
    return moved;
  }

  // Steps until `done` holds (true) or `cap` steps have run (false).
  bool StepUntil(const std::function<bool()>& done, int cap = 2000) {
    for (int i = 0; i < cap; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  void StepFor(std::int64_t ms) {
    const std::int64_t end = Now + Ms(ms);
    while (Now < end) Step();
  }

  PointI Corner() const { return {Rect.X, Rect.Y}; }
  bool In(ClimbPhase phase) const { return Climb.Phase() == phase; }
  std::string Loop() const { return Pet.Activity(Now).Loop; }
  std::optional<std::string> Action() const { return Pet.Activity(Now).Action; }

  PetAnimation Pet;
  PetClimb Climb;
  PixelRect Rect;
  std::optional<FaceBox> Face = kFace;
  std::int64_t Now = 0;
};

TEST(PetClimbTest, AScriptedVisitWalksClimbsPlaysSleepsAndFallsOffOnAShake) {
  Climber c({400, 520, 100, 100});

  // Walks right along the shoulder line to the left shoulder and sits there.
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  EXPECT_EQ(c.Corner(), kLeftShoulder);

  // After a 3 s rest it jumps onto the head...
  const std::int64_t settled = c.Now;
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Flying); }));
  EXPECT_GE(c.Now - settled, Ms(3000));
  EXPECT_EQ(c.Action(), "jump");
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnHead); }));
  EXPECT_EQ(c.Corner(), kHead);

  // ...plays ball twice and jumps back down to the shoulder.
  int balls = 0;
  std::optional<std::string> last;
  ASSERT_TRUE(c.StepUntil([&] {
    if (c.Action() == "ball" && last != "ball") ++balls;
    last = c.Action();
    return c.In(ClimbPhase::Flying);
  }));
  EXPECT_EQ(balls, 2);
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  EXPECT_EQ(c.Corner(), kLeftShoulder);

  // The next trick walks it over to the other shoulder.
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Arriving); }));
  ASSERT_TRUE(c.StepUntil([&] { return c.Loop() == "walk"; }));
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  EXPECT_NEAR(c.Corner().X, kRightShoulder.X, 2);  // it settles within 2 pixels of the spot
  EXPECT_EQ(c.Corner().Y, kRightShoulder.Y);

  // Then it falls asleep, sleeps and wakes up after 4 s.
  ASSERT_TRUE(c.StepUntil([&] { return c.Action() == "fallAsleep"; }));
  ASSERT_TRUE(c.StepUntil([&] { return c.Loop() == "sleep" && !c.Action(); }));
  const std::int64_t asleep = c.Now;
  ASSERT_TRUE(c.StepUntil([&] { return c.Action() == "wakeUp"; }));
  EXPECT_GE(c.Now - asleep, Ms(4000));

  // After waking up it goes for the head at once, without the 3 s rest.
  ASSERT_TRUE(c.StepUntil([&] { return !c.Action(); }));
  const std::int64_t awake = c.Now;
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Flying); }));
  EXPECT_LT(c.Now - awake, Ms(500));
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnHead); }));
  EXPECT_EQ(c.Corner(), kHead);

  // A shake knocks it off: it falls to the bottom edge, licks itself and walks back.
  c.Step(true);
  EXPECT_TRUE(c.In(ClimbPhase::Falling));
  EXPECT_EQ(c.Action(), "fall");
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Licking); }));
  EXPECT_EQ(c.Corner(), (PointI{kHead.X, 980}));
  ASSERT_TRUE(c.StepUntil([&] { return c.Action() == "lick"; }));
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Arriving); }));
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  EXPECT_EQ(c.Corner(), kLeftShoulder);  // a fall puts it back on the left side
}

TEST(PetClimbTest, AJumpCrouchesThenFollowsAnArcOfHalfAFaceWidth) {
  Climber c({660, 520, 100, 100});
  c.Climb.Request("jump");
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Flying); }));
  const auto jump = c.Pet.Activity(c.Now);
  ASSERT_EQ(jump.Action, "jump");
  const std::int64_t t0 = jump.Start;
  while (c.In(ClimbPhase::Flying)) {
    const std::int64_t now = c.Now;
    c.Step();
    const PointD p = c.Climb.Position();
    if (now < t0 + Ms(200)) {
      EXPECT_EQ(p, (PointD{660, 520})) << "crouching";
    } else if (now < t0 + Ms(600)) {
      const double h = static_cast<double>(now - t0 - Ms(200)) / Ms(400);
      EXPECT_NEAR(p.X, 660 + 250 * h, 1e-9);
      EXPECT_NEAR(p.Y, 520 - 360 * h - 4 * 100 * h * (1 - h), 1e-9);
    } else {
      EXPECT_EQ(p, (PointD{910, 160}));
    }
  }
  EXPECT_TRUE(c.In(ClimbPhase::OnHead));
}

TEST(PetClimbTest, AFallAcceleratesDownToTheBottomEdge) {
  Climber c({660, 520, 100, 100});
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  c.StepFor(500);
  const std::int64_t t0 = c.Now;
  c.Step(true);
  ASSERT_EQ(c.Pet.Activity(t0).Start, t0);  // the fall interrupts at once
  while (c.In(ClimbPhase::Falling)) {
    const std::int64_t now = c.Now;
    c.Step();
    const double y = c.Climb.Position().Y;
    if (now < t0 + Ms(100)) {
      EXPECT_EQ(y, 520);
    } else if (now < t0 + Ms(600)) {
      const double e = static_cast<double>(now - t0 - Ms(100)) / Ms(500);
      EXPECT_NEAR(y, 520 + 460 * e * e, 1e-9);
    } else {
      EXPECT_EQ(y, 980);
    }
    EXPECT_EQ(c.Climb.Position().X, 660);
  }
  EXPECT_TRUE(c.In(ClimbPhase::Licking));
  EXPECT_GE(c.Now, t0 + Ms(1000));
}

TEST(PetClimbTest, TheFirstStepTakesTheOverlaysCornerAndMovesNothing) {
  Climber c({700, 300, 100, 100});
  c.Face.reset();
  EXPECT_EQ(c.Step(), std::nullopt);
  EXPECT_EQ(c.Climb.Position(), (PointD{700, 300}));
}

TEST(PetClimbTest, ARectangleLargerThanThePictureChangesNothing) {
  Climber c({0, 0, 1922, 100});
  EXPECT_EQ(c.Step(), std::nullopt);
  c.Rect = {600, 520, 100, 100};
  c.Step();
  EXPECT_EQ(c.Climb.Position(), (PointD{600, 520}));  // still not started before this step
}

TEST(PetClimbTest, WithoutAFaceItIdlesWhereItIs) {
  Climber c({300, 200, 100, 100});
  c.Face.reset();
  c.Pet.Command("walk", 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(c.Step(), std::nullopt);
  EXPECT_EQ(c.Loop(), "idle");
}

TEST(PetClimbTest, WalkingMovesOnePointTwoFaceWidthsASecondOnlyWhileTheWalkShows) {
  Climber c({560, 520, 100, 100}, 1000);  // 100 pixels left of the left shoulder; a one-second idle
  c.Now = Ms(500);                         // the idle hands over at its next cycle start, 1000 ms
  c.Step();
  EXPECT_EQ(c.Loop(), "idle");
  while (c.Now < Ms(1000)) {
    c.Step();
    EXPECT_EQ(c.Climb.Position().X, 560) << "while the walk waits for the idle's exit point";
  }
  ASSERT_EQ(c.Loop(), "walk");
  for (int i = 1; i <= 5; ++i) {
    const double before = c.Climb.Position().X;
    c.Step();
    EXPECT_NEAR(c.Climb.Position().X - before, 7.92, 1e-9);
  }
  EXPECT_EQ(c.Rect.X % 2, 0);  // moved by even steps
}

TEST(PetClimbTest, AGapOfMoreThanATenthOfASecondCountsAsOne) {
  Climber c({560, 520, 100, 100});
  ASSERT_TRUE(c.StepUntil([&] { return c.Loop() == "walk"; }));
  c.Step();
  const double before = c.Climb.Position().X;
  c.Now += Ms(500);
  c.Step();
  EXPECT_NEAR(c.Climb.Position().X - before, 24, 1e-9);  // 1.2 x 200 x 100 ms
}

TEST(PetClimbTest, AShakeKnocksItOffOnlyOnTheUserAndNotTooSoonAgain) {
  Climber c({660, 520, 100, 100});
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  c.Step(true);
  ASSERT_TRUE(c.In(ClimbPhase::Falling));
  const std::int64_t fell = c.Now - Ms(33);

  // Back on its feet within 3.6 s of the fall's start, put on the shoulder by the user: a
  // shake does nothing yet.
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Arriving); }));
  c.Rect = {kLeftShoulder.X, kLeftShoulder.Y, 100, 100};
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  ASSERT_LT(c.Now - fell, Ms(3600));
  c.Step(true);
  EXPECT_TRUE(c.In(ClimbPhase::OnShoulder));
  c.StepFor((Ms(3600) - (c.Now - fell)) / 10'000 + 1);
  c.Step(true);
  ASSERT_TRUE(c.In(ClimbPhase::Falling));

  // Walking back from that fall to a user who moved away: a shake does nothing.
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Arriving); }));
  c.Face = FaceBox{kFace.X1 + 600, kFace.Y1, kFace.X2 + 600, kFace.Y2};
  ASSERT_TRUE(c.StepUntil([&] { return c.Loop() == "walk"; }));
  c.StepFor(300);
  c.Step(true);
  EXPECT_TRUE(c.In(ClimbPhase::Arriving));
  EXPECT_EQ(c.Loop(), "walk");
}

TEST(PetClimbTest, AShakeWhileWalkingBetweenShouldersKnocksItOff) {
  Climber c({660, 520, 100, 100});
  c.Climb.Request("jump");
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnHead); }));
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));  // ball twice, then down
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Arriving); }));    // off to the other shoulder
  c.Step(true);
  EXPECT_TRUE(c.In(ClimbPhase::Falling));
}

TEST(PetClimbTest, AJumpRequestOnAShoulderGoesForTheHeadAtOnce) {
  Climber c({660, 520, 100, 100});
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  c.StepFor(500);
  c.Climb.Request("JUMP");
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Flying); }, 10));
}

TEST(PetClimbTest, AJumpRequestWithoutAHeadToReachIsDroppedAndTheCycleKept) {
  // A 100-pixel face at the top: the head point lies 120 pixels above the picture, beyond the
  // 75 pixels allowed, while its left shoulder is at (460, 60).
  Climber c({460, 60, 100, 100});
  c.Face = FaceBox{560, 0, 660, 100};
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  const std::int64_t settled = c.Now;
  c.Climb.Request("jump");
  c.Step();
  c.Step();
  EXPECT_TRUE(c.In(ClimbPhase::OnShoulder));
  // The head trick still comes due after the rest, fails the same way and moves the cycle on:
  // the pet walks to the other shoulder.
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::Arriving); }));
  EXPECT_GE(c.Now - settled, Ms(6000));
}

TEST(PetClimbTest, BallAndJumpRequestsOnTheHead) {
  Climber c({660, 520, 100, 100});
  c.Climb.Request("jump");
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnHead); }));
  ASSERT_TRUE(c.StepUntil([&] { return c.Action() == "ball"; }));
  c.Climb.Request("ball");  // one more game: three in all
  int balls = 1;
  std::optional<std::string> last = "ball";
  ASSERT_TRUE(c.StepUntil([&] {
    if (c.Action() == "ball" && last != "ball") ++balls;
    last = c.Action();
    return c.In(ClimbPhase::Flying);
  }));
  EXPECT_EQ(balls, 3);

  Climber d({660, 520, 100, 100});
  d.Climb.Request("jump");
  ASSERT_TRUE(d.StepUntil([&] { return d.In(ClimbPhase::OnHead); }));
  ASSERT_TRUE(d.StepUntil([&] { return d.Action() == "ball"; }));
  d.Climb.Request("jump");  // jump down after this game
  ASSERT_TRUE(d.StepUntil([&] { return d.In(ClimbPhase::Flying); }));
  EXPECT_EQ(d.Pet.Activity(d.Now).Action, "jump");
}

TEST(PetClimbTest, ARequestOlderThanThreeSecondsIsDropped) {
  Climber c({660, 520, 100, 100});
  c.Climb.Request("jump");
  c.Face.reset();  // nothing to do for now: the pet idles on the spot
  c.StepFor(3100);
  c.Face = kFace;
  ASSERT_TRUE(c.StepUntil([&] { return c.In(ClimbPhase::OnShoulder); }));
  c.StepFor(2000);
  EXPECT_TRUE(c.In(ClimbPhase::OnShoulder));  // no jump before the rest is over
}

TEST(PetClimbTest, MissingNamesWhatThePetLacks) {
  const std::vector<std::string> loops = {"IDLE", "walk", "sleep"};
  const std::vector<std::string> actions = {"fallAsleep", "wakeup", "jump", "ball", "fall"};
  EXPECT_EQ(PetClimb::Missing(loops, actions, false), "This pet cannot live on you: it has no walkLeft, lick, feet.");
  EXPECT_EQ(PetClimb::Missing({"idle", "walk", "walkLeft", "sleep"},
                              {"fallAsleep", "wakeUp", "jump", "ball", "fall", "lick"}, true),
            std::nullopt);
  EXPECT_EQ(PetClimb::Missing({"rest"}, {}, true),
            "This pet cannot live on you: it has no idle, walk, walkLeft, sleep, fallAsleep, wakeUp, jump, ball, fall, "
            "lick.");
}

}  // namespace
}  // namespace pelmorant
