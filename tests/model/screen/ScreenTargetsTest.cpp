/*
 * Checks how a remembered target or a drawn rectangle is matched to the windows and displays now
 * on offer. The tests share one fixed candidate list: Find looks up a target in it, PartOn finds
 * the display under a rectangle, and Single accepts a list only if it holds one entry. Where the
 * answer is missing or ambiguous, no value is expected rather than a guess.
 */
#include "model/screen/ScreenTargets.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/Edited.h"

namespace pelmorant {
namespace {

// Y stays 0, so displays built here line up along their top edges and only x tells them apart.
CaptureCandidate Display(std::uint64_t handle, const char* monitor, int x, int width = 1920, int height = 1080) {
  ScreenTarget target;
  target.Name = std::string("Screen ") + monitor;
  target.Monitor = monitor;
  target.X = x;
  target.Width = width;
  target.Height = height;
  return {handle, target};
}

CaptureCandidate Window(std::uint64_t handle, const char* title, const char* program) {
  ScreenTarget target;
  target.Name = title;
  target.Program = program;
  target.Width = 800;
  target.Height = 600;
  return {handle, target};
}

// The first display covers x 0 to 1919 and the second starts at 1920, so they touch without a gap.
// Handles 11 and 12 share title and program on purpose, to give a target that matches twice. Tests
// also use these entries by index, so new ones belong at the end.
const std::vector<CaptureCandidate> kCandidates = {
    Display(1, "HDMI-1", 0),
    Display(2, "DP-1", 1920, 2560, 1440),
    Window(10, "Notes", "/usr/bin/notes"),
    Window(11, "Report.odt", "/usr/bin/writer"),
    Window(12, "Report.odt", "/usr/bin/writer"),
};

// The reference points into the constant list and stays valid for the whole run. An unknown handle
// throws, so a mistyped case fails instead of comparing with the wrong candidate.
const CaptureCandidate& ByHandle(std::uint64_t handle) {
  for (const auto& candidate : kCandidates) {
    if (candidate.Handle == handle) return candidate;
  }
  throw std::out_of_range("no candidate with that handle");
}

using testing::Edited;

// A window is matched by exact title and by program without regard to case; its size is ignored. A
// display is matched by monitor without regard to case, and by position and size; its name is
// ignored.
TEST(ScreenTargetsTest, FindMatchesOneCandidateByItsRules) {
  const ScreenTarget notes = kCandidates[2].Target;
  const ScreenTarget dp = kCandidates[1].Target;
  const struct {
    const char* Case;
    ScreenTarget Target;
    std::optional<std::uint64_t> Handle;
  } cases[] = {
      {"the window", notes, 10},
      {"program case ignored", Edited(notes, [](auto& t) { t.Program = "/USR/BIN/Notes"; }), 10},
      {"title case not ignored", Edited(notes, [](auto& t) { t.Name = "notes"; }), std::nullopt},
      {"another program", Edited(notes, [](auto& t) { t.Program = "/usr/bin/other"; }), std::nullopt},
      {"the window's size does not matter", Edited(notes, [](auto& t) { t.Width = 10; }), 10},
      {"the same title twice", kCandidates[3].Target, std::nullopt},
      {"the display", dp, 2},
      {"monitor case ignored", Edited(dp, [](auto& t) { t.Monitor = "dp-1"; }), 2},
      {"the display's name does not matter", Edited(dp, [](auto& t) { t.Name = "Old name"; }), 2},
      {"a display with a part", Edited(dp, [](auto& t) { t.Part = PixelRect{10, 10, 100, 100}; }), 2},
      {"a changed resolution", Edited(dp, [](auto& t) { t.Width = 1920; }), std::nullopt},
      {"a moved display", Edited(dp, [](auto& t) { t.X = 0; }), std::nullopt},
      {"an invalid target", Edited(notes, [](auto& t) { t.Name.reset(); }), std::nullopt},
      {"the part choice", ScreenTarget::ChoosePart(), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = ScreenTargets::Find(c.Target, kCandidates);
    ASSERT_EQ(found.has_value(), c.Handle.has_value()) << c.Case;
    if (found) {
      EXPECT_EQ(found->Handle, *c.Handle) << c.Case;
      // The result carries the candidate's own target, not the one searched for: the old name, the
      // other spelling and the part of the search do not come back.
      EXPECT_EQ(found->Target, ByHandle(*c.Handle).Target) << c.Case;
    }
  }
}

// The rectangle comes in desktop coordinates and the part goes out relative to its display: x 2000
// on the display that starts at 1920 becomes 80. A rectangle from 1900 to 1950 crosses that border
// and belongs to neither.
TEST(ScreenTargetsTest, PartOnGivesTheDisplayThatHoldsTheWholeRectangle) {
  const struct {
    const char* Case;
    PixelRect Rect;
    std::optional<std::uint64_t> Handle;
    PixelRect Part;
  } cases[] = {
      {"on the first", {100, 200, 300, 400}, 1, {100, 200, 300, 400}},
      {"the whole first", {0, 0, 1920, 1080}, 1, {0, 0, 1920, 1080}},
      {"on the second", {2000, 100, 50, 60}, 2, {80, 100, 50, 60}},
      {"across both", {1900, 100, 50, 60}, std::nullopt, {}},
      {"below the first", {100, 1000, 50, 100}, std::nullopt, {}},
      {"left of everything", {-10, 0, 50, 50}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const auto part = ScreenTargets::PartOn(kCandidates, c.Rect);
    ASSERT_EQ(part.has_value(), c.Handle.has_value()) << c.Case;
    if (!part) continue;
    EXPECT_EQ(part->Handle, *c.Handle) << c.Case;
    // Apart from the added part, the display's target must come back unchanged.
    EXPECT_EQ(part->Target, Edited(ByHandle(*c.Handle).Target, [&](auto& t) { t.Part = c.Part; })) << c.Case;
  }
}

// With two candidates there is no preference for the first: the choice is left open, as with none.
TEST(ScreenTargetsTest, SingleGivesOnlyALoneCandidate) {
  EXPECT_EQ(ScreenTargets::Single({}), std::nullopt);
  EXPECT_EQ(ScreenTargets::Single(std::span(kCandidates).first(1)), kCandidates[0]);
  EXPECT_EQ(ScreenTargets::Single(std::span(kCandidates).first(2)), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
