#include "model/pets/PetAnimation.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "model/core/ArgumentError.h"
#include "support/Milliseconds.h"

namespace pelmorant {
namespace {

using testing::Ms;

// A clip of `delays.size()` frames; frame f of clip `id` is a 2x2 square at x = 200 id + 2 f,
// so the planes drawn tell which clip and frame show.
std::shared_ptr<const OverlayAnimation> Clip(int id, const std::vector<std::int32_t>& delays) {
  const std::vector<std::uint8_t> white(16, 255);
  std::vector<std::optional<OverlayPlanes>> frames;
  for (std::size_t f = 0; f < delays.size(); ++f) {
    frames.push_back(OverlayPlanes::Create(white, 8, 2, 2, 200 * id + 2 * static_cast<int>(f), 0, 1.0));
  }
  return std::make_shared<const OverlayAnimation>(std::move(frames), delays);
}

std::shared_ptr<const std::vector<double>> Exits(std::vector<double> ms) {
  return std::make_shared<const std::vector<double>>(std::move(ms));
}

// Clip ids: idle 0, bounce 1, doze 2, wave 3, yawn 4, wake 5, stretch 6.
std::vector<PetLoop> Loops() {
  return {{"idle", Clip(0, {1000, 1000}), Exits({0, 1000}), "rest"},
          {"bounce", Clip(1, {250, 250}), Exits({0}), "Rest"},
          {"doze", Clip(2, {400, 400}), Exits({0}), "asleep"}};
}

std::vector<PetAction> Actions() {
  return {{"wave", Clip(3, {200, 200, 200}), "rest", "rest", false},
          {"yawn", Clip(4, {500}), "rest", "ASLEEP", false},
          {"wake", Clip(5, {300}), "asleep", "rest", true},
          {"stretch", Clip(6, {300}), "asleep", "asleep", false}};
}

PetAnimation MakePet(std::shared_ptr<PetState> state = std::make_shared<PetState>()) {
  return PetAnimation(Loops(), Actions(), std::move(state));
}

// Which clip and frame draw at a time, as 200 x clip + 2 x frame.
int Shown(const PetAnimation& pet, std::int64_t now) { return pet.FrameAt(now)->X(); }
int Frame(int clip, int frame) { return 200 * clip + 2 * frame; }

TEST(PetAnimationTest, AFreshPetShowsTheIdleAtTheClockTime) {
  const auto pet = MakePet();
  EXPECT_EQ(Shown(pet, Ms(0)), Frame(0, 0));
  EXPECT_EQ(Shown(pet, Ms(5500)), Frame(0, 1));  // 5500 ms is 1500 ms into the idle's cycle
  EXPECT_EQ(Shown(pet, Ms(-1)), Frame(0, 1));
  EXPECT_EQ(pet.Activity(Ms(123)), (PetActivity{"idle", "rest", std::nullopt, 0, 0}));
}

TEST(PetAnimationTest, ANonInterruptingActionWaitsForTheNextExitPoint) {
  const struct {
    std::int64_t ClipTimeMs, WaitMs;
  } cases[] = {{1500, 500}, {400, 600}, {1000, 0}, {0, 0}, {1999, 1}};
  for (const auto& c : cases) {
    auto pet = MakePet();
    const std::int64_t now = Ms(20'000 + c.ClipTimeMs);
    EXPECT_EQ(pet.Command("wave", now), std::nullopt);
    const auto activity = pet.Activity(now);
    EXPECT_EQ(activity.Action, "wave");
    EXPECT_EQ(activity.Start, now + Ms(c.WaitMs)) << c.ClipTimeMs;
    EXPECT_EQ(activity.End, now + Ms(c.WaitMs + 600)) << c.ClipTimeMs;
    if (c.WaitMs > 0) {
      EXPECT_EQ(Shown(pet, now), pet.Loops()[0].Clip->FrameAt(now)->X());
    }
    EXPECT_EQ(Shown(pet, activity.Start), Frame(3, 0));
    EXPECT_EQ(Shown(pet, activity.Start + Ms(450)), Frame(3, 2));
  }
}

TEST(PetAnimationTest, AfterAnActionItsEndLoopPlaysFromItsStart) {
  auto pet = MakePet();
  ASSERT_EQ(pet.Command("yawn", Ms(1000)), std::nullopt);  // at an exit point: starts at once
  EXPECT_EQ(pet.Activity(Ms(1200)), (PetActivity{"idle", "rest", "yawn", Ms(1000), Ms(1500)}));
  EXPECT_EQ(pet.Activity(Ms(1500)), (PetActivity{"doze", "asleep", std::nullopt, 0, 0}));
  EXPECT_EQ(Shown(pet, Ms(1499)), Frame(4, 0));
  EXPECT_EQ(Shown(pet, Ms(1500)), Frame(2, 0));
  EXPECT_EQ(Shown(pet, Ms(1900)), Frame(2, 1));
  EXPECT_EQ(Shown(pet, Ms(2300)), Frame(2, 0));
}

TEST(PetAnimationTest, CommandingThePlayingLoopKeepsItAndCancelsAPendingChange) {
  auto pet = MakePet();
  EXPECT_EQ(pet.Command("idle", Ms(300)), std::nullopt);
  EXPECT_EQ(pet.Activity(Ms(99'999)), (PetActivity{"idle", "rest", std::nullopt, 0, 0}));
  EXPECT_EQ(*pet.State()->Current(),
            (PetState::Schedule{0, 0, -1, INT64_MAX, INT64_MAX, 0, Ms(300)}));

  ASSERT_EQ(pet.Command("BOUNCE", Ms(400)), std::nullopt);  // the idle hands over at 1000 ms
  EXPECT_EQ(pet.Activity(Ms(999)).Loop, "idle");
  EXPECT_EQ(pet.Activity(Ms(1000)).Loop, "bounce");
  EXPECT_EQ(Shown(pet, Ms(1000)), Frame(1, 0));
  EXPECT_EQ(pet.Command("idle", Ms(500)), std::nullopt);  // before the change: cancels it
  EXPECT_EQ(pet.Activity(Ms(1000)).Loop, "idle");
  EXPECT_EQ(Shown(pet, Ms(1000)), Frame(0, 1));
}

TEST(PetAnimationTest, WhileAnActionIsPlannedOrPlayingOthersAreBusy) {
  auto pet = MakePet();
  ASSERT_EQ(pet.Command("wave", Ms(1500)), std::nullopt);  // plays 2000..2600
  const std::string busy = "The pet is busy with \"wave\"; try again when it finishes.";
  EXPECT_EQ(pet.Command("yawn", Ms(1600)), busy);  // planned, not started
  EXPECT_EQ(pet.Command("bounce", Ms(2100)), busy);  // playing
  EXPECT_EQ(pet.Command("wave", Ms(2100)), busy);
  EXPECT_EQ(pet.Command("bounce", Ms(2600)), std::nullopt);  // over
}

TEST(PetAnimationTest, AnInterruptingActionStartsAtOnceButNotTwice) {
  auto pet = MakePet();
  ASSERT_EQ(pet.Command("yawn", Ms(0)), std::nullopt);  // 0..500, then doze
  ASSERT_EQ(pet.Command("wake", Ms(100)), std::nullopt);  // cuts into the yawn
  EXPECT_EQ(pet.Activity(Ms(100)), (PetActivity{"idle", "rest", "wake", Ms(100), Ms(400)}));
  EXPECT_EQ(Shown(pet, Ms(100)), Frame(5, 0));
  EXPECT_EQ(pet.Command("wake", Ms(200)), "The pet is busy with \"wake\"; try again when it finishes.");
  EXPECT_EQ(pet.Activity(Ms(400)).Loop, "idle");
}

TEST(PetAnimationTest, AnActionFromAnotherPoseListsWhatThePetCanDo) {
  auto pet = MakePet();
  EXPECT_EQ(pet.Command("stretch", Ms(0)), "The pet is at rest; it can do: wave, yawn, wake, bounce.");
  EXPECT_EQ(pet.Command("doze", Ms(0)), "The pet is at rest; it can do: wave, yawn, wake, bounce.");
  ASSERT_EQ(pet.Command("yawn", Ms(0)), std::nullopt);
  EXPECT_EQ(pet.Command("wave", Ms(600)), "The pet is asleep; it can do: wake, stretch.");
  EXPECT_EQ(pet.Command("Stretch", Ms(600)), std::nullopt);
}

TEST(PetAnimationTest, ActionsWinOverLoopsOfTheSameNameInAnyCase) {
  auto loops = Loops();
  loops[1].Name = "wave";
  PetAnimation pet(loops, Actions(), std::make_shared<PetState>());
  ASSERT_EQ(pet.Command("WAVE", Ms(0)), std::nullopt);
  EXPECT_EQ(pet.Activity(Ms(0)).Action, "wave");
}

TEST(PetAnimationTest, AnUnknownNameListsWhatThePetKnows) {
  auto pet = MakePet();
  EXPECT_EQ(pet.Command("dance", Ms(0)),
            "This pet cannot \"dance\"; it knows: wave, yawn, wake, stretch, idle, bounce, doze.");
}

TEST(PetAnimationTest, ACommandStampedBeforeTheLatestChangePlansFromIt) {
  auto pet = MakePet();
  ASSERT_EQ(pet.Command("idle", Ms(1500)), std::nullopt);
  ASSERT_EQ(pet.Command("wave", Ms(900)), std::nullopt);  // as if at 1500: the next exit is 2000
  EXPECT_EQ(pet.Activity(Ms(1500)).Start, Ms(2000));
  EXPECT_EQ(pet.State()->Current()->At, Ms(1500));
}

TEST(PetAnimationTest, ExitPointsAreTakenIntoTheClipAndSorted) {
  auto loops = Loops();
  loops[1].ExitsMs = Exits({700, -100, 0});  // a 500 ms clip: 200, 400 and 0 ms
  const struct {
    std::int64_t AtMs, StartMs;
  } cases[] = {{50, 200}, {200, 200}, {300, 400}, {450, 500}};
  for (const auto& c : cases) {
    auto pet = PetAnimation(loops, Actions(), std::make_shared<PetState>());
    ASSERT_EQ(pet.Command("bounce", Ms(0)), std::nullopt);  // the idle's exit at 0: bounce starts at once
    ASSERT_EQ(pet.Command("wave", Ms(c.AtMs)), std::nullopt);
    EXPECT_EQ(pet.Activity(Ms(c.AtMs)).Start, Ms(c.StartMs)) << c.AtMs;
  }
}

TEST(PetAnimationTest, AScheduleOfAnotherPetFallsBackToTheIdle) {
  auto big = MakePet();
  ASSERT_EQ(big.Command("yawn", Ms(0)), std::nullopt);  // ends in doze, loop 2
  PetAnimation small({Loops()[0]}, {Actions()[0]}, big.State());
  EXPECT_EQ(small.Activity(Ms(5000)), (PetActivity{"idle", "rest", std::nullopt, 0, 0}));
  EXPECT_EQ(Shown(small, Ms(5000)), Frame(0, 1));
  EXPECT_EQ(small.Command("wave", Ms(5000)), std::nullopt);  // planned from the idle
}

TEST(PetAnimationTest, MovingKeepsTheStateAndMovesEveryClip) {
  auto pet = MakePet();
  ASSERT_EQ(pet.Command("wave", Ms(0)), std::nullopt);
  const auto moved = std::dynamic_pointer_cast<PetAnimation>(pet.MovedBy(4, 2));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->State(), pet.State());
  EXPECT_EQ(Shown(*moved, Ms(0)), Frame(3, 0) + 4);
  EXPECT_EQ(moved->FrameAt(Ms(0))->Y(), 2);
  EXPECT_EQ(pet.MovedBy(1, 0), nullptr);
  EXPECT_EQ(pet.MovedBy(0, -2), nullptr);  // the clips are at the top edge
}

TEST(PetAnimationTest, RefusesPetsThatCannotPlay) {
  const auto refuses = [](std::vector<PetLoop> loops, std::vector<PetAction> actions, const std::string& message,
                          const std::string& parameter) {
    try {
      PetAnimation(std::move(loops), std::move(actions), std::make_shared<PetState>());
      ADD_FAILURE() << "accepted: " << message;
    } catch (const ArgumentError& error) {
      EXPECT_EQ(error.Message(), message);
      EXPECT_EQ(error.Parameter(), parameter);
    }
  };
  refuses({}, {}, "A pet's first loop must be its idle, at rest.", "loops");
  refuses({Loops()[2]}, {}, "A pet's first loop must be its idle, at rest.", "loops");
  auto loops = Loops();
  loops[1].ExitsMs = Exits({});
  refuses(loops, {}, "Loop bounce needs at least one exit to hand over from.", "loops");
  auto actions = Actions();
  actions[0].To = "flying";
  refuses(Loops(), actions, "Action wave ends in pose \"flying\", which no loop plays.", "actions");
}

// Two threads command the same action at the same moments: every round exactly one plans it
// and the other is told the pet is busy, so no command planned from a stale schedule.
TEST(PetAnimationTest, ConcurrentCommandsLeaveAConsistentSchedule) {
  auto pet = MakePet();
  constexpr int kRounds = 300;
  std::atomic<int> planned{0}, busy{0};
  std::barrier sync(2);
  const auto commander = [&] {
    for (int round = 0; round < kRounds; ++round) {
      sync.arrive_and_wait();
      const auto message = pet.Command("wave", Ms(5000) * round);  // each round after the last wave ended
      (message ? busy : planned).fetch_add(1);
    }
  };
  std::thread a(commander), b(commander);
  a.join();
  b.join();
  EXPECT_EQ(planned.load(), kRounds);
  EXPECT_EQ(busy.load(), kRounds);
  const auto last = *pet.State()->Current();
  EXPECT_EQ(last.At, Ms(5000) * (kRounds - 1));
  EXPECT_GE(last.Start, last.At);
  EXPECT_EQ(last.End, last.Start + Ms(600));
  EXPECT_EQ(last.Action, 0);
}

}  // namespace
}  // namespace pelmorant
