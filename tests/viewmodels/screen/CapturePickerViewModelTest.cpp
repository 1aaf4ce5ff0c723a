#include "viewmodels/screen/CapturePickerViewModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "support/CaptureCandidateMakers.h"

namespace pelmorant {
namespace {

CaptureCandidate Display(std::uint64_t handle, const char* monitor, int x) {
  return testing::DisplayCandidate(handle, monitor, x);
}

CaptureCandidate Window(std::uint64_t handle, const char* title, const char* program) {
  return testing::WindowCandidate(handle, title, program);
}

// In the order the system lists them: windows and displays mixed.
const std::vector<CaptureCandidate> kCandidates = {
    Window(10, "Notes", "/usr/bin/notes"),
    Display(1, "HDMI-1", 0),
    Window(11, "Report.odt", "/usr/bin/writer"),
    Window(12, "Report.odt", "/usr/bin/writer"),
    Display(2, "DP-1", 1920),
};

const CaptureCandidate kPart{0, ScreenTarget::ChoosePart()};

std::vector<std::uint64_t> Handles(const std::vector<CapturePickerItem>& items) {
  std::vector<std::uint64_t> handles;
  for (const auto& item : items) handles.push_back(item.Candidate.Handle);
  return handles;
}

TEST(CapturePickerViewModelTest, ItemsAreDisplaysThenThePartChoiceThenWindows) {
  CapturePickerViewModel withPart(kCandidates, std::nullopt, "Record", "Start recording", true);
  EXPECT_EQ(Handles(withPart.Items()), (std::vector<std::uint64_t>{1, 2, 0, 10, 11, 12}));
  EXPECT_EQ(withPart.Items()[2].Candidate, kPart);
  EXPECT_EQ(withPart.Title(), "Record");
  EXPECT_EQ(withPart.ConfirmText(), "Start recording");
  CapturePickerViewModel withoutPart(kCandidates, std::nullopt, "Share", "Share", false);
  EXPECT_EQ(Handles(withoutPart.Items()), (std::vector<std::uint64_t>{1, 2, 10, 11, 12}));
  EXPECT_EQ(withoutPart.Selected(), std::nullopt);
  EXPECT_FALSE(withoutPart.CanConfirm());
}

TEST(CapturePickerViewModelTest, ItemForNamesEachKindOfCandidate) {
  const struct {
    CaptureCandidate Candidate;
    const char *Name, *Detail, *AccessibleName;
  } cases[] = {
      {kPart, "Part of a screen\u2026", "Drag around what to record", "Part of a screen, drag around what to record"},
      {kCandidates[0], "Notes", "Window", "Notes, window"},
      {kCandidates[1], "Screen HDMI-1", "Screen, 1920 \u00D7 1080", "Screen HDMI-1, screen, 1920 by 1080"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CapturePickerViewModel::ItemFor(c.Candidate),
              (CapturePickerItem{c.Candidate, c.Name, c.Detail, c.AccessibleName}));
  }
}

TEST(CapturePickerViewModelTest, TheRememberedTargetIsPreselectedWhenFoundOnce) {
  ScreenTarget part = kCandidates[4].Target;
  part.Part = PixelRect{10, 10, 300, 200};
  ScreenTarget resized = kCandidates[4].Target;
  resized.Width = 2560;
  const struct {
    const char* Case;
    std::optional<ScreenTarget> Remembered;
    bool OfferPart;
    std::optional<std::uint64_t> Selected;
  } cases[] = {
      {"nothing remembered", std::nullopt, true, std::nullopt},
      {"a display", kCandidates[4].Target, true, 2},
      {"a window", kCandidates[0].Target, false, 10},
      {"a window whose title is there twice", kCandidates[2].Target, true, std::nullopt},
      {"a display of another resolution", resized, true, std::nullopt},
      {"a part, offered", part, true, 0},
      {"a part, not offered", part, false, std::nullopt},
  };
  for (const auto& c : cases) {
    CapturePickerViewModel picker(kCandidates, c.Remembered, "Record", "Record", c.OfferPart);
    ASSERT_EQ(picker.Selected().has_value(), c.Selected.has_value()) << c.Case;
    EXPECT_EQ(picker.CanConfirm(), c.Selected.has_value()) << c.Case;
    if (c.Selected) {
      EXPECT_EQ(picker.Selected()->Candidate.Handle, *c.Selected) << c.Case;
    }
  }
}

TEST(CapturePickerViewModelTest, SelectedTakesOnlyItemsOfTheListAndAnnouncesChanges) {
  CapturePickerViewModel picker(kCandidates, std::nullopt, "Record", "Record", true);
  std::vector<std::string> announced;
  picker.SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { announced.emplace_back(args.PropertyName); });
  // An item built from a candidate that is not in the list.
  picker.SetSelected(CapturePickerViewModel::ItemFor(Window(99, "Other", "/usr/bin/other")));
  // An item of a listed candidate whose texts differ.
  CapturePickerItem altered = picker.Items()[0];
  altered.Detail = "Screen";
  picker.SetSelected(altered);
  EXPECT_EQ(picker.Selected(), std::nullopt);
  EXPECT_TRUE(announced.empty());

  picker.SetSelected(CapturePickerViewModel::ItemFor(kCandidates[2]));  // equal to the listed item
  EXPECT_EQ(picker.Selected(), picker.Items()[4]);
  EXPECT_TRUE(picker.CanConfirm());
  picker.SetSelected(picker.Items()[4]);  // unchanged: nothing announced
  picker.SetSelected(std::nullopt);
  EXPECT_EQ(announced, (std::vector<std::string>{"Selected", "CanConfirm", "Selected", "CanConfirm"}));
  EXPECT_FALSE(picker.CanConfirm());
}

// Awaits the picker's choice and records it when the dispatcher runs the continuation.
Task<> Await(CapturePickerViewModel& picker, Dispatcher& ui, std::vector<std::optional<CaptureCandidate>>& choices) {
  choices.push_back(co_await picker.Choice().WaitAsync(ui));
}

TEST(CapturePickerViewModelTest, ConfirmCompletesTheChoiceOnceAndItsContinuationWaitsForTheDispatcher) {
  ManualDispatcher ui;
  CapturePickerViewModel picker(kCandidates, kCandidates[1].Target, "Record", "Record", true);
  std::vector<std::optional<CaptureCandidate>> choices;
  StartDetached(Await(picker, ui, choices), [](std::exception_ptr) { ADD_FAILURE() << "the wait failed"; });
  ui.RunPending();
  EXPECT_TRUE(choices.empty());

  picker.Confirm();
  EXPECT_TRUE(picker.Choice().IsCompleted());
  EXPECT_TRUE(choices.empty());  // not inside Confirm
  picker.SetSelected(picker.Items()[0]);
  picker.Confirm();                            // a second completion has no effect
  EXPECT_FALSE(picker.Choice().Complete(std::nullopt));  // nor has a cancel after it
  ui.RunPending();
  EXPECT_EQ(choices, (std::vector<std::optional<CaptureCandidate>>{kCandidates[1]}));
  // A later awaiter gets the same choice.
  StartDetached(Await(picker, ui, choices), [](std::exception_ptr) { ADD_FAILURE() << "the wait failed"; });
  ui.RunPending();
  EXPECT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[1], kCandidates[1]);
}

TEST(CapturePickerViewModelTest, ConfirmWithoutASelectionDoesNothingAndACancelCompletesWithNone) {
  ManualDispatcher ui;
  CapturePickerViewModel picker(kCandidates, std::nullopt, "Record", "Record", false);
  std::vector<std::optional<CaptureCandidate>> choices;
  StartDetached(Await(picker, ui, choices), [](std::exception_ptr) { ADD_FAILURE() << "the wait failed"; });
  picker.Confirm();
  EXPECT_FALSE(picker.Choice().IsCompleted());
  EXPECT_TRUE(picker.Choice().Complete(std::nullopt));
  ui.RunPending();
  EXPECT_EQ(choices, (std::vector<std::optional<CaptureCandidate>>{std::nullopt}));
}

}  // namespace
}  // namespace pelmorant
