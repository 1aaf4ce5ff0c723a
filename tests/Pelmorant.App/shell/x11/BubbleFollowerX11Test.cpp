// The shell's Bubble following the main view model: a real Bubble on a private X server, its
// menu's commands back in the view model, and its failures.
#include "Pelmorant.App/shell/BubbleFollower.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Pelmorant.App/shell/ViewModelFollower.h"
#include "support/FakeScreenCapture.h"
#include "support/Files.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

// Refuses to hide whatever window it is asked about; the tests here show that the Bubble opens all
// the same.
class RefusingBubbleExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return false; }
};

class BubbleFollowerX11Test : public testing::MainViewModelTest {
 protected:
  BubbleFollowerX11Test() {
    vm_->SetScreenCapture(capture_, nullptr);
    // Stands in for the shell's wiring: each changed property is turned into the parts that follow
    // it, and the follower is updated or given new inputs accordingly. It is in place before the
    // view model initializes, so early changes reach the follower too.
    vm_->SubscribePropertyChanged([this](Observable&, const PropertyChangedEventArgs& args) {
      for (const FollowedPart part : ViewModelFollower::PartsFollowing(args.PropertyName)) {
        if (part == FollowedPart::Bubble) follower_.Update(vm_);
        if (part == FollowedPart::BubbleInputs) follower_.FollowInputs(*vm_);
      }
    });
    Run(vm_->InitializeAsync());
    TakeRaised();
  }
  // Closes the Bubble while the X server and the fields its callbacks use still exist.
  ~BubbleFollowerX11Test() override { follower_.Close(); }

  // Clicks the right button in the middle of the open Bubble, through XTest.
  void RightClickTheBubble() {
    // A connection of its own, to the display named by DISPLAY. The Bubble is 200 pixels wide and
    // high here: 1280 - 24 - 100 = 1156 and 720 - 24 - 100 = 596.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Bottom-right of a 1280 x 720 screen, 24 pixels in: the middle is (1156, 596).
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, 1156, 596, 0);
    // Button 3 is the right one. The click lands where the motion above left the pointer, as a
    // button event takes no position.
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, root, 0, 0, 0);
    // Waiting for any reply makes a round trip, so the server has handled the three events before
    // the connection closes. The reply itself is not needed, only freed.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
  }

  // The text of the menu's Record item when the menu last showed.
  const std::string& RecordItemShown() const { return recordItem_; }

  std::shared_ptr<testing::FakeScreenCapture> capture_ =
      std::make_shared<testing::FakeScreenCapture>(*ui_, (folder_ / "recordings").string());
  testing::PrivateXServer server_{1280, 720};
  // Menus are shown on the UI thread.
  std::string recordItem_;
  int menusShown_ = 0;
  // The item id the next menu answers with; 0 stands for a menu closed without a choice.
  std::int32_t menuAnswer_ = 0;
  // Atomic because the test sets it while the Bubble's thread may read it in the menu callback.
  std::atomic<bool> menuFails_{false};
  std::vector<std::string> shellLog_;
  // Declared last and so destroyed first, since its callbacks use the fields above.
  BubbleFollower follower_{{.Engine = [this] { return engine_; },
                            .PostToUi = [this](std::function<void()> work) { ui_->Post(std::move(work)); },
                            .Log = [this](const std::string& line) { shellLog_.push_back(line); },
                            .LogPath = [] { return std::string("/logs/pelmorant.log"); },
                            .Quitting = [] { return false; },
                            .Window = {.Exclusion = std::make_shared<RefusingBubbleExclusion>(),
                                       .Menu = [this](std::vector<BubbleMenuItem> items, std::int32_t, std::int32_t,
                                                      std::function<void(std::int32_t)> chosen) {
                                         // Thrown before anything is posted, so the failure arises
                                         // inside the Bubble's own call and not on the UI thread.
                                         if (menuFails_) throw std::runtime_error("the menu broke");
                                         // Shown on the UI thread, as the real menu is: a wait
                                         // there wakes for a menu that chose nothing too.
                                         ui_->Post([this, items = std::move(items), chosen = std::move(chosen)] {
                                           for (const BubbleMenuItem& item : items) {
                                             if (item.Id == BubbleMenu::kRecord) recordItem_ = item.Text;
                                           }
                                           // Text and count are both set before the choice is
                                           // handed back, so a test that sees the choice take
                                           // effect can rely on them.
                                           ++menusShown_;
                                           chosen(menuAnswer_);
                                         });
                                       }}}};
};

TEST_F(BubbleFollowerX11Test, BubbleOpenOpensARealBubbleWhoseMenuReachesTheViewModel) {
  vm_->SetBubbleOpen(true);
  ASSERT_NE(follower_.Window(), nullptr);

  menuAnswer_ = 2;
  RightClickTheBubble();
  ui_->RunUntil([&] { return vm_->BubbleShapeIndex() == 1; });
  // The choice is already in the saved preferences, not only in the view model.
  EXPECT_EQ(AppPreferences::TryLoad(folder_.Path()).Value().Bubble->Shape, BubbleShape::RoundedSquare);
  // Kept to compare later: a follower that reopened the Bubble for each setting would have another
  // window by then.
  BubbleWindow* const open = follower_.Window();

  menuAnswer_ = 3;
  RightClickTheBubble();
  ui_->RunUntil([&] { return vm_->BubbleMirror(); });
  // Ids are not positions: snapping has id 6 although it comes right after the mirror item, id 3,
  // and id 4 hides the Bubble.
  menuAnswer_ = 6;
  RightClickTheBubble();
  ui_->RunUntil([&] { return !vm_->BubbleSnapToCorner(); });
  EXPECT_EQ(follower_.Window(), open) << "the settings went to the open Bubble";

  menuAnswer_ = 4;
  RightClickTheBubble();
  ui_->RunUntil([&] { return !vm_->BubbleOpen(); });
  EXPECT_EQ(follower_.Window(), nullptr);
}

TEST_F(BubbleFollowerX11Test, TheMenusRecordItemStartsAndStopsTheScreenRecordingAndItsTextFollows) {
  const std::string path = (folder_ / "recordings" / "Pelmorant 1.mp4").string();
  testing::WriteText(path, "mp4");
  // The recording the fake capture hands out next; the test keeps it reachable to count its stops.
  capture_->next = std::make_shared<testing::FakeScreenRecording>(path);
  vm_->SetBubbleOpen(true);
  ASSERT_NE(follower_.Window(), nullptr);

  menuAnswer_ = BubbleMenu::kRecord;
  RightClickTheBubble();
  ui_->RunUntil([&] { return vm_->IsScreenRecording(); });
  EXPECT_EQ(RecordItemShown(), "Record &screen\u2026");

  // The answer is still the Record item, which now stops the recording it started.
  RightClickTheBubble();
  // Both conditions are needed, because the view model's state alone does not show that the second
  // menu was the cause.
  ui_->RunUntil([&] { return menusShown_ == 2 && !vm_->IsScreenRecording(); });
  EXPECT_EQ(RecordItemShown(), "&Stop recording");
  EXPECT_EQ(capture_->next->Stops(), 1);

  // The third menu chooses nothing and is opened only to read its text after the stop.
  menuAnswer_ = 0;
  RightClickTheBubble();
  ui_->RunUntil([&] { return menusShown_ == 3; });
  EXPECT_EQ(RecordItemShown(), "Record &screen\u2026");
}

TEST_F(BubbleFollowerX11Test, AFailingBubbleIsReportedAndTheSwitchTurnsOff) {
  vm_->SetBubbleOpen(true);
  // Set once the Bubble is open, so it is the menu that fails and not the opening.
  menuFails_ = true;
  RightClickTheBubble();
  ui_->RunUntil([&] { return !vm_->BubbleOpen(); });
  EXPECT_EQ(vm_->ErrorMessage(), "The Bubble stopped: the menu broke (details in /logs/pelmorant.log)");
  EXPECT_EQ(follower_.Window(), nullptr);
}

TEST_F(BubbleFollowerX11Test, ABubbleThatCannotOpenIsReportedAndTheSwitchTurnsOff) {
  // Names a display where no server listens, for this test's scope only; the private server goes
  // on running.
  const testing::ScopedEnvironment noDisplay({{"DISPLAY", ":65000"}});
  vm_->SetBubbleOpen(true);
  // Checked without running the UI queue: the failed opening has turned the switch off by the time
  // SetBubbleOpen() returns.
  EXPECT_FALSE(vm_->BubbleOpen());
  EXPECT_EQ(follower_.Window(), nullptr);
  ASSERT_TRUE(vm_->ErrorMessage());
  // rfind from position 0 tests only the beginning, as the reason at the end comes from the
  // connection and may differ.
  EXPECT_EQ(vm_->ErrorMessage()->rfind("Could not open the Bubble: Connecting to the display for the Bubble failed: ", 0),
            0u)
      << *vm_->ErrorMessage();
  ASSERT_FALSE(shellLog_.empty());
  EXPECT_EQ(shellLog_.back().rfind("Could not open the Bubble: ", 0), 0u);
}

}  // namespace
}  // namespace pelmorant
