/*
 * Checks how changes in the view model reach the parts of the shell. PartsFollowing turns the name
 * of a changed property into the parts to update, and UpdateStandInBorder shows or hides the
 * border as wanted. The border here is a real window object with a fake capture exclusion, which
 * decides whether showing it works or throws.
 */
#include "Pelmorant.App/shell/ViewModelFollower.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/shell/StandInBorderTestKit.h"
#include "Pelmorant.App/shell/StandInBorderWindow.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

using testing::FakeCaptureExclusion;

TEST(ViewModelFollowerTest, EachPropertyUpdatesItsPart) {
  // An empty list means that no part follows the property. Names must match exactly: "traytooltip"
  // differs from "TrayTooltip" only in case and finds nothing.
  struct Case {
    const char* Property;
    std::vector<FollowedPart> Parts;
  };
  const std::vector<Case> cases = {
      {"TrayTooltip", {FollowedPart::Tray}},
      {"CanSwitch", {FollowedPart::Tray}},
      {"SwitchButtonText", {FollowedPart::Tray}},
      {"TraySwitchText", {FollowedPart::Tray}},
      {"ScreenInkMode", {FollowedPart::Tray}},
      {"UpdateTrayText", {FollowedPart::Tray}},
      {"ShowStandInBorder", {FollowedPart::StandInBorder}},
      {"WatchesFace", {FollowedPart::FaceWatching}},
      {"ScreenInk", {FollowedPart::ScreenInk}},
      {"IsScreenRecording", {FollowedPart::BubbleInputs}},
      {"MicrophoneLevel", {FollowedPart::BubbleInputs}},
      {"IsRecordingAudioLevelVisible", {FollowedPart::BubbleInputs}},
      {"BubbleMarkupBadge", {FollowedPart::BubbleInputs}},
      {"StandInBorder", {}},
      {"traytooltip", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewModelFollower::PartsFollowing(c.Property), c.Parts) << c.Property;
}

// By default the exclusion refuses, so each attempt to show the border throws. The windows the
// exclusion was asked about therefore count the attempts.
class ViewModelFollowerBorderTest : public ::testing::Test {
 protected:
  explicit ViewModelFollowerBorderTest(bool exclusionWorks = false)
      : exclusion_(std::make_shared<FakeCaptureExclusion>(exclusionWorks)) {
    EnsureGuiApplication();
  }

  void Update(bool wanted) {
    follower_.UpdateStandInBorder(wanted, [this](std::string text) { errors_.push_back(std::move(text)); });
  }

  // The order of the members matters: border_ is built from exclusion_, and follower_ keeps a
  // pointer to border_, so each must be declared after what it uses.
  std::shared_ptr<FakeCaptureExclusion> exclusion_;
  StandInBorderWindow border_{exclusion_, [] {
                                return std::vector<StandInBorderWindow::Display>{{QRect(0, 0, 320, 200), 96}};
                              }};
  bool quitting_ = false;
  std::vector<std::string> log_, errors_;
  ViewModelFollower follower_{{.Border = &border_,
                               .Log = [this](const std::string& line) { log_.push_back(line); },
                               .Quitting = [this] { return quitting_; }}};
};

TEST_F(ViewModelFollowerBorderTest, ABorderThatFailsIsReportedOnceAndTriedAgainOnlyAfterItWasHidden) {
  Update(true);
  // The wish has not changed, so this call must neither try again nor report again. Otherwise
  // every update would repeat the same error.
  Update(true);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0],
            "The red Stand-In border could not be shown: Could not keep the Stand-In border out of screen shares, so "
            "it is not shown");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("Stand-In border not shown: ", 0), 0u) << log_[0];
  EXPECT_EQ(exclusion_->asked.size(), 1u) << "not tried again while still wanted";

  // Withdrawing the wish clears the remembered failure, although the border was never visible. The
  // next wish is then a new attempt with its own report.
  Update(false);
  Update(true);
  EXPECT_EQ(exclusion_->asked.size(), 2u) << "tried again after it was hidden";
  EXPECT_EQ(errors_.size(), 2u);
}

// TEST_F builds its fixture without arguments, so a working exclusion needs a class of its own.
class ViewModelFollowerShownBorderTest : public ViewModelFollowerBorderTest {
 protected:
  ViewModelFollowerShownBorderTest() : ViewModelFollowerBorderTest(true) {}
};

TEST_F(ViewModelFollowerShownBorderTest, TheBorderFollowsTheWishButNeverShowsWhileQuitting) {
  Update(true);
  EXPECT_TRUE(border_.Shown());
  Update(false);
  EXPECT_FALSE(border_.Shown());
  // The follower asks through its callback, so the change counts from the next update on. The
  // refusal to show is silent: no error is reported.
  quitting_ = true;
  Update(true);
  EXPECT_FALSE(border_.Shown());
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace pelmorant
