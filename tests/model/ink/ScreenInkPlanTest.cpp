/*
 * Checks the planner that turns one command into a list of sends to screens and the state that
 * follows. ScreenInkPlan::For gets everything as arguments: the current state, the command, the
 * number of screens, and the screens of the pointer and of typing. Two tables pin down exact
 * plans, first for three screens and then for unusual inputs. A sweep then checks general rules
 * over a grid of inputs that includes invalid ones. The planner keeps nothing between calls, so
 * the caller has to pass Next back in as the state of the following command.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/ink/ScreenInkPlan.h"

namespace pelmorant {
namespace {

using Command = ScreenInkCommand;

// Sends of `command` to each screen of `screens`, in order.
std::vector<ScreenInkSend> PlanSendsTo(std::initializer_list<std::int32_t> screens, Command command) {
  std::vector<ScreenInkSend> sends;
  for (const std::int32_t screen : screens) sends.push_back({screen, command});
  return sends;
}

// Joins two lists in order. The order matters, since a change of mode has to stop the old mode
// before it starts the new one.
std::vector<ScreenInkSend> PlanSendsThen(std::vector<ScreenInkSend> first, const std::vector<ScreenInkSend>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Drawing goes to all screens but the whiteboard to one, the pointer's. Sending the command of the
// mode that is already on turns it off. Capture text, snapshot and choose part share one choosing
// flag: if it is set, any of them cancels the choice and does not start its own. Draw and
// whiteboard leave that flag alone, while stop clears it and adds a cancel for every screen if it
// was set.
TEST(ScreenInkPlanTest, EachRowOfTheTable) {
  using enum ScreenInkMode;
  // Screens 0 to 2, which must match the count of 3 passed to For below.
  const auto all = [](Command command) { return PlanSendsTo({0, 1, 2}, command); };
  // A value that is none of the named modes. It must take the cautious path, in which everything
  // is stopped before the new mode starts.
  const auto mode3 = static_cast<ScreenInkMode>(3);
  const struct {
    std::string Name;
    // Written as the mode, the screen of the whiteboard or -1 for none, and whether a choice is
    // under way.
    ScreenInkState State;
    Command Sent;
    // Screen numbers, with -1 in Typing when no typing goes on.
    std::int32_t Pointer, Typing;
    std::vector<ScreenInkSend> Sends;
    ScreenInkState Next;
  } cases[] = {
      {"draw while drawing", {Draw, -1, true}, Command::Draw, 1, -1, all(Command::Stop), {Off, -1, true}},
      {"draw while off", {Off, -1, true}, Command::Draw, 1, -1, all(Command::Draw), {Draw, -1, true}},
      {"draw on the whiteboard",
       {Whiteboard, 2, false},
       Command::Draw,
       1,
       -1,
       PlanSendsThen(all(Command::Stop), all(Command::Draw)),
       {Draw, -1, false}},
      {"draw in an unknown mode: as on the whiteboard",
       {mode3, -1, false},
       Command::Draw,
       1,
       -1,
       PlanSendsThen(all(Command::Stop), all(Command::Draw)),
       {Draw, -1, false}},
      {"whiteboard while shown",
       {Whiteboard, 2, true},
       Command::Whiteboard,
       1,
       -1,
       all(Command::Stop),
       {Off, -1, true}},
      {"whiteboard while off",
       {Off, -1, false},
       Command::Whiteboard,
       1,
       -1,
       PlanSendsTo({1}, Command::Whiteboard),
       {Whiteboard, 1, false}},
      {"whiteboard while drawing",
       {Draw, -1, true},
       Command::Whiteboard,
       1,
       -1,
       PlanSendsThen(all(Command::Stop), PlanSendsTo({1}, Command::Whiteboard)),
       {Whiteboard, 1, true}},
      {"whiteboard in an unknown mode: as while drawing",
       {mode3, -1, false},
       Command::Whiteboard,
       1,
       -1,
       PlanSendsThen(all(Command::Stop), PlanSendsTo({1}, Command::Whiteboard)),
       {Whiteboard, 1, false}},
      {"click wave",
       {Whiteboard, 2, true},
       Command::ClickWave,
       1,
       -1,
       PlanSendsTo({1}, Command::ClickWave),
       {Whiteboard, 2, true}},
      {"stop", {Draw, -1, false}, Command::Stop, 1, -1, all(Command::Stop), {Off, -1, false}},
      {"stop while choosing",
       {Whiteboard, 0, true},
       Command::Stop,
       1,
       -1,
       PlanSendsThen(all(Command::Stop), all(Command::CancelCapture)),
       {Off, -1, false}},
      {"write text where typing goes on",
       {Whiteboard, 0, false},
       Command::WriteText,
       1,
       2,
       PlanSendsTo({2}, Command::WriteText),
       {Whiteboard, 0, false}},
      {"write text on the whiteboard",
       {Whiteboard, 0, false},
       Command::WriteText,
       1,
       -1,
       PlanSendsTo({0}, Command::WriteText),
       {Whiteboard, 0, false}},
      {"write text while off: drawing starts",
       {Off, -1, true},
       Command::WriteText,
       1,
       -1,
       PlanSendsThen(all(Command::Draw), PlanSendsTo({1}, Command::WriteText)),
       {Draw, -1, true}},
      {"write text while drawing",
       {Draw, -1, false},
       Command::WriteText,
       1,
       -1,
       PlanSendsTo({1}, Command::WriteText),
       {Draw, -1, false}},
      {"write text, whiteboard screen gone",
       {Whiteboard, 3, false},
       Command::WriteText,
       1,
       3,
       PlanSendsTo({1}, Command::WriteText),
       {Whiteboard, 3, false}},
      {"capture text while choosing",
       {Draw, -1, true},
       Command::CaptureText,
       1,
       -1,
       all(Command::CancelCapture),
       {Draw, -1, false}},
      {"capture text", {Draw, -1, false}, Command::CaptureText, 1, -1, all(Command::CaptureText), {Draw, -1, true}},
      {"snapshot while choosing",
       {Off, -1, true},
       Command::Snapshot,
       1,
       -1,
       all(Command::CancelCapture),
       {Off, -1, false}},
      {"snapshot", {Whiteboard, 1, false}, Command::Snapshot, 1, -1, all(Command::Snapshot), {Whiteboard, 1, true}},
      {"choose part while choosing",
       {Off, -1, true},
       Command::ChoosePart,
       1,
       -1,
       all(Command::CancelCapture),
       {Off, -1, false}},
      {"choose part", {Off, -1, false}, Command::ChoosePart, 1, -1, all(Command::ChoosePart), {Off, -1, true}},
      {"cancel capture",
       {Draw, -1, true},
       Command::CancelCapture,
       1,
       -1,
       all(Command::CancelCapture),
       {Draw, -1, false}},
      {"cancel capture when not choosing",
       {Off, -1, false},
       Command::CancelCapture,
       1,
       -1,
       all(Command::CancelCapture),
       {Off, -1, false}},
  };
  // Text goes to the screen where typing goes on, else to the whiteboard's screen, else to the
  // pointer's. A number outside the screens is passed over: with whiteboard and typing both at 3
  // and only screens 0 to 2, the text goes to pointer screen 1, and the state still keeps 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ScreenInkPlan plan = ScreenInkPlan::For(c.State, c.Sent, 3, c.Pointer, c.Typing);
    // Fatal, because the next check dereferences the list.
    ASSERT_NE(plan.Sends, nullptr);
    EXPECT_EQ(*plan.Sends, c.Sends);
    EXPECT_EQ(plan.Next, c.Next);
  }
}

// A pointer outside the screens, -1 or 3 out of three, falls back to screen 0. An unknown command,
// or having no screens, sends nothing and leaves the state as it was, so even stop does not end
// drawing or choosing then.
TEST(ScreenInkPlanTest, EdgeCases) {
  using enum ScreenInkMode;
  const struct {
    std::string Name;
    ScreenInkState State;
    Command Sent;
    // Unlike in the table above, the number of screens varies from row to row.
    std::int32_t Screens, Pointer, Typing;
    std::vector<ScreenInkSend> Sends;
    ScreenInkState Next;
  } cases[] = {
      {"no screens", {Draw, -1, true}, Command::Stop, 0, 0, 0, {}, {Draw, -1, true}},
      {"a command of 9", {Draw, -1, false}, static_cast<Command>(9), 3, 0, -1, {}, {Draw, -1, false}},
      {"a command of -1", {Draw, -1, false}, static_cast<Command>(-1), 3, 0, -1, {}, {Draw, -1, false}},
      {"whiteboard from drawing under the pointer",
       {Draw, -1, false},
       Command::Whiteboard,
       3,
       2,
       -1,
       PlanSendsThen(PlanSendsTo({0, 1, 2}, Command::Stop), PlanSendsTo({2}, Command::Whiteboard)),
       {Whiteboard, 2, false}},
      {"pointer outside every screen",
       {Off, -1, false},
       Command::ClickWave,
       3,
       -1,
       -1,
       PlanSendsTo({0}, Command::ClickWave),
       {Off, -1, false}},
      {"pointer past the last screen",
       {Off, -1, false},
       Command::Whiteboard,
       3,
       3,
       -1,
       PlanSendsTo({0}, Command::Whiteboard),
       {Whiteboard, 0, false}},
      {"typing goes on where it is",
       {Whiteboard, 0, false},
       Command::WriteText,
       3,
       2,
       1,
       PlanSendsTo({1}, Command::WriteText),
       {Whiteboard, 0, false}},
      {"stop while choosing and drawing on two screens",
       {Draw, -1, true},
       Command::Stop,
       2,
       0,
       -1,
       PlanSendsThen(PlanSendsTo({0, 1}, Command::Stop), PlanSendsTo({0, 1}, Command::CancelCapture)),
       {Off, -1, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ScreenInkPlan plan = ScreenInkPlan::For(c.State, c.Sent, c.Screens, c.Pointer, c.Typing);
    EXPECT_EQ(*plan.Sends, c.Sends);
    EXPECT_EQ(plan.Next, c.Next);
  }

  // The commands are numbered 0 to 8. Without screens none of them may alter the state, or it
  // would record a change that was sent to no screen.
  for (std::int32_t command = 0; command <= 8; ++command) {
    const ScreenInkState state{ScreenInkMode::Whiteboard, 1, true};
    const ScreenInkPlan plan = ScreenInkPlan::For(state, static_cast<Command>(command), 0, 0, 0);
    EXPECT_TRUE(plan.Sends->empty()) << command;
    EXPECT_EQ(plan.Next, state) << command;
  }

  // Feeds one plan's state into the next: the first snapshot sets the choosing flag, so the same
  // command sent again cancels. The empty state behaves as off, with no whiteboard and no choice
  // under way.
  const ScreenInkPlan first = ScreenInkPlan::For({}, Command::Snapshot, 2, 0, -1);
  EXPECT_EQ(*first.Sends, PlanSendsTo({0, 1}, Command::Snapshot));
  EXPECT_EQ(first.Next, (ScreenInkState{ScreenInkMode::Off, -1, true}));
  const ScreenInkPlan second = ScreenInkPlan::For(first.Next, Command::Snapshot, 2, 0, -1);
  EXPECT_EQ(*second.Sends, PlanSendsTo({0, 1}, Command::CancelCapture));
  EXPECT_EQ(second.Next, (ScreenInkState{ScreenInkMode::Off, -1, false}));
}

// Goes through 4 modes, 5 whiteboard screens, 2 flags, 11 commands, 4 screen counts, 6 pointers
// and 6 typing screens, 63,360 plans in all. Each range reaches past the valid values. The fatal
// checks end the test at the first bad plan, so a broken rule does not print thousands of
// failures.
TEST(ScreenInkPlanTest, SweepOverEveryState) {
  for (std::int32_t mode = 0; mode <= 3; ++mode) {
    for (std::int32_t whiteboard = -1; whiteboard <= 3; ++whiteboard) {
      for (const bool selecting : {false, true}) {
        const ScreenInkState state{static_cast<ScreenInkMode>(mode), whiteboard, selecting};
        // True for a known mode where only mode 2 may name a whiteboard screen. Other combinations
        // are still planned, but a command that leaves the state alone, such as a click wave,
        // would carry a stray screen number on, so the last check skips them.
        const bool consistent = mode <= 2 && (mode == 2 || whiteboard == -1);
        for (std::int32_t command = -1; command <= 9; ++command) {
          for (std::int32_t screens = 0; screens <= 3; ++screens) {
            for (std::int32_t pointer = -1; pointer <= 4; ++pointer) {
              for (std::int32_t typing = -1; typing <= 4; ++typing) {
                const ScreenInkPlan plan =
                    ScreenInkPlan::For(state, static_cast<Command>(command), screens, pointer, typing);
                // A lambda, so the text is formatted only when a check fails and not for every
                // plan.
                const auto where = [&] {
                  return fmt::format("{} command {} screens {} pointer {} typing {}", state.ToString(), command,
                                     screens, pointer, typing);
                };
                // Runs for invalid input too: whatever pointer, typing or whiteboard number came
                // in, no send may name a screen that does not exist.
                for (const ScreenInkSend& send : *plan.Sends) {
                  ASSERT_TRUE(send.Screen >= 0 && send.Screen < screens) << where();
                  ASSERT_TRUE(IsEnumMember(send.Command)) << where();
                }
                if (screens == 0 || command < 0 || command > 8) {
                  ASSERT_TRUE(plan.Sends->empty()) << where();
                  ASSERT_EQ(plan.Next, state) << where();
                  // The rules below hold only for a known command and at least one screen.
                  continue;
                }
                // A known command with a screen to go to must reach at least one, even from an
                // unknown mode.
                ASSERT_FALSE(plan.Sends->empty()) << where();
                if (command == static_cast<std::int32_t>(Command::Stop)) {
                  // Stop leads to the same state from anywhere, so it is a dependable way back
                  // from an inconsistent one.
                  ASSERT_EQ(plan.Next, (ScreenInkState{ScreenInkMode::Off, -1, false})) << where();
                }
                // Leaving the whiteboard must also forget its screen, or later text could be sent
                // to a board that is no longer shown.
                if (consistent && plan.Next.Mode != ScreenInkMode::Whiteboard) {
                  ASSERT_EQ(plan.Next.Whiteboard, -1) << where();
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pelmorant
