// The Bubble block of the main view model over a real engine and a real "app.json".
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Starts the view model from chosen preferences and reads back what it wrote, so each test can
// compare the bubble in memory, the names it raised and the stored record.
class MainViewModelBubbleTest : public MainViewModelTest {
 protected:
  AppPreferences Saved() { return AppPreferences::TryLoad(folder_.Path()).Value(); }
  void Initialize(const AppPreferences& saved) {
    ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
    Run(vm_->InitializeAsync());
    Run(vm_->PendingWork());
    // Drops the names raised while starting, so a test sees just those its own calls cause.
    TakeRaised();
  }
  std::filesystem::path AppJson() { return folder_ / "app.json"; }
};

// Starts the view model by hand, because Initialize would throw away the names this test is about.
// The first seven names that mention the bubble have to come in this order; more may follow.
TEST_F(MainViewModelBubbleTest, StartsClosedWithTheDefaultsAndAnnouncesTheSettingsInOrder) {
  ASSERT_TRUE(AppPreferences().Save(folder_.Path()).Ok());
  Run(vm_->InitializeAsync());
  EXPECT_FALSE(vm_->BubbleOpen());
  EXPECT_EQ(vm_->Bubble(), BubbleSettings());
  std::vector<std::string> bubbleNames;
  for (const std::string& name : TakeRaised())
    if (name.find("Bubble") != std::string::npos) bubbleNames.push_back(name);
  const std::vector<std::string> expected = {"Bubble",          "BubbleShapeIndex",    "BubbleMirror",
                                             "BubbleSnapToCorner", "BubbleCropIndex", "CanBubbleFollowFace",
                                             "BubbleCropNote"};
  EXPECT_EQ(std::vector<std::string>(bubbleNames.begin(), bubbleNames.begin() + 7), expected);
}

TEST_F(MainViewModelBubbleTest, AnEqualChangeNeitherSavesNorNotifies) {
  Initialize(AppPreferences());
  // With the file gone, any save would create it again, so its absence below proves that nothing
  // was written.
  std::filesystem::remove(AppJson());
  vm_->SetBubbleMirror(false);
  vm_->SetBubbleSnapToCorner(true);
  vm_->SetBubbleShapeIndex(0);
  // Zoom 1 with both pans at 0.5 is the default view, as 200 is the default size, so these calls
  // change nothing.
  vm_->SetBubbleView(1, 0.5, 0.5);
  vm_->ResizeBubble(200);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>());
  EXPECT_FALSE(std::filesystem::exists(AppJson()));

  vm_->SetBubbleMirror(true);
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"Bubble", "BubbleMirror"}));
  EXPECT_TRUE(Saved().Bubble->Mirror);
}

TEST_F(MainViewModelBubbleTest, TheWindowsReportsAreClampedSavedAndAnnouncedOnlyAsBubble) {
  Initialize(AppPreferences());
  struct Case {
    std::int32_t Size, Stored;
  };
  // Sizes are held between 120 and 480: 100 becomes 120, 600 becomes 480 and 333 passes unchanged.
  for (const Case& c : {Case{100, 120}, Case{600, 480}, Case{333, 333}}) {
    vm_->ResizeBubble(c.Size);
    EXPECT_EQ(vm_->Bubble().Size, c.Stored) << c.Size;
    EXPECT_EQ(Saved().Bubble->Size, c.Stored) << c.Size;
  }
  vm_->MoveBubble(-40, 2000);
  // Zoom 9 is cut to 4, a pan that is not a number becomes the middle, 0.5, and -1 becomes 0. The
  // position above is stored as given, negative or large.
  vm_->SetBubbleView(9, std::numeric_limits<double>::quiet_NaN(), -1);
  const BubbleSettings saved = *Saved().Bubble;
  EXPECT_EQ(saved.X, -40);
  EXPECT_EQ(saved.Y, 2000);
  EXPECT_EQ(saved.Zoom, 4);
  EXPECT_EQ(saved.PanX, 0.5);
  EXPECT_EQ(saved.PanY, 0);
  // The window itself sent these values, so no control has to read them again and the general name
  // is enough.
  for (const std::string& name : TakeRaised()) EXPECT_EQ(name, "Bubble");
}

// An unknown shape is dropped silently, while an unknown crop makes the picker read its value
// again. That second name comes through the UI queue, after the call has returned.
TEST_F(MainViewModelBubbleTest, ShapeAndCropNumbersThatNameNothingAreIgnoredOrSnappedBack) {
  Initialize(AppPreferences());
  vm_->SetBubbleShapeIndex(1);
  EXPECT_EQ(Saved().Bubble->Shape, BubbleShape::RoundedSquare);
  TakeRaised();
  vm_->SetBubbleShapeIndex(7);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>());
  vm_->SetBubbleCropIndex(5);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>()) << "posted, not at once";
  ui_->RunPending();
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{"BubbleCropIndex"});
  EXPECT_EQ(vm_->BubbleCropIndex(), 0);
  vm_->SetBubbleCropIndex(1);
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"Bubble", "BubbleCropIndex"}));
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::Manual);
}

// The face is watched while two things hold together: the bubble is open and its crop is
// FollowFace. Either one changing raises the watch names, even where the result stays false.
TEST_F(MainViewModelBubbleTest, OpeningWithFollowFaceWatchesTheFaceAndClosingStops) {
  Initialize(AppPreferences());
  vm_->SetBubbleOpen(true);
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"BubbleOpen", "BubbleWatchesFace", "WatchesFace"}));
  EXPECT_FALSE(vm_->WatchesFace());
  // Face sensing cannot run here, so the view model refuses Follow face; the record itself can
  // still carry it, as a stored choice would.
  BubbleSettings following = vm_->Bubble();
  following.Crop = BubbleCrop::FollowFace;
  // Goes round the check in SetBubbleCropIndex. With no property name given, only the record and
  // the watch names are raised.
  vm_->ChangeBubble(following, std::nullopt);
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"Bubble", "BubbleWatchesFace", "WatchesFace"}));
  EXPECT_TRUE(vm_->WatchesFace());
  vm_->SetBubbleOpen(false);
  EXPECT_FALSE(vm_->WatchesFace());
  // The bubble was opened and closed but never moved, so no position has been stored.
  EXPECT_FALSE(Saved().Bubble->X.has_value());
}

// The stored crop and the crop shown differ here: the file keeps FollowFace while the picker shows
// 0, Center. Keeping the record lets the choice return once face sensing can run.
TEST_F(MainViewModelBubbleTest, AStoredFollowFaceWithoutFaceSensingShowsCenterAndStaysSaved) {
  ASSERT_TRUE(engine_->FaceSensingUnavailable());
  AppPreferences stored;
  stored.Bubble = BubbleSettings{.Size = 260, .Crop = BubbleCrop::FollowFace, .Zoom = 2};
  Initialize(stored);
  EXPECT_EQ(vm_->BubbleCropIndex(), 0);
  EXPECT_FALSE(vm_->CanBubbleFollowFace());
  EXPECT_EQ(vm_->BubbleCropNote(), engine_->FaceSensingUnavailable());

  // A move saves the whole record, so this would be the step to overwrite the stored crop with the
  // one shown.
  vm_->MoveBubble(10, 20);
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::FollowFace);
  EXPECT_EQ(Saved().Bubble->X, 10);

  // Follow face cannot be chosen again: the choice snaps back.
  vm_->SetBubbleCropIndex(2);
  ui_->RunPending();
  EXPECT_EQ(TakeRaised().back(), "BubbleCropIndex");
  EXPECT_EQ(vm_->BubbleCropIndex(), 0);
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::FollowFace);

  // Choosing the crop that shows is the user's new choice, and is kept.
  vm_->SetBubbleCropIndex(0);
  // The picker showed 0 already, but the comparison is with the stored FollowFace, so this counts
  // as a change and is saved.
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::Center);
  vm_->SetBubbleCropIndex(1);
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::Manual);
}

TEST_F(MainViewModelBubbleTest, UnreadPreferencesKeepTheChangesForTheSessionOnly) {
  // This text is no JSON, so loading fails. The view model still takes changes but must leave the
  // file as it is, since saving would destroy whatever the user had in it.
  WriteText(AppJson(), "{ not json");
  Run(vm_->InitializeAsync());
  vm_->ResizeBubble(300);
  vm_->SetBubbleMirror(true);
  EXPECT_EQ(vm_->Bubble().Size, 300);
  EXPECT_TRUE(vm_->BubbleMirror());
  EXPECT_EQ(ReadText(AppJson()), "{ not json");
}

TEST(MainViewModelBubbleBadgeTest, CountsTheAdmittedGuestsOfTheSession) {
  const auto guest = [](GuestState state) {
    MarkupGuest listed;
    listed.State = state;
    return listed;
  };
  struct Case {
    std::optional<std::vector<MarkupGuest>> Guests;
    std::string Badge;
  };
  // No list means no session and an empty badge, while an empty list is a session with 0 guests.
  // In the last case two of four guests are admitted, so waiting and departed guests do not count.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, ""},
           {std::vector<MarkupGuest>{}, "Sharing \u00b7 0 guests"},
           {std::vector{guest(GuestState::Admitted)}, "Sharing \u00b7 1 guest"},
           {std::vector{guest(GuestState::Admitted), guest(GuestState::Waiting), guest(GuestState::Admitted),
                        guest(GuestState::Left)},
            "Sharing \u00b7 2 guests"},
       }) {
    EXPECT_EQ(MainViewModel::BubbleBadgeText(c.Guests), c.Badge);
  }
}

}  // namespace
}  // namespace pelmorant
