// The shell's side of a hosted Markup Session over the main view model with a scripted relay:
// the request card answered on a private X server, the notice cards, the request timer and the
// quit's end of the session.
#include "Pelmorant.App/shell/MarkupShell.h"

#include <gtest/gtest.h>

#include "Pelmorant.App/shell/ScreenInkShell.h"
#include "support/MarkupCardProbe.h"
#include "support/OffscreenApplication.h"
#include "support/PrivateXServer.h"
#include "support/RunEventsUntil.h"
#include "viewmodels/main/MarkupViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Answers true for any window id and does nothing to the window.
class KeepingExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return true; }
};

// Joins the scripted relay's view model to a real shell and real card windows. Members are built
// in order and destroyed in reverse, so the server comes before whatever draws on it, and ink_
// before shell_, which keeps its address.
class MarkupShellTest : public MarkupViewModelTest {
 protected:
  MarkupShellTest() {
    EnsureOffscreenApplication();
    // The shell learns of model changes through this call. Subscribing before Attach means that a
    // change raised during Attach gets through as well.
    vm_->SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { shell_.OnViewModelChanged(args.PropertyName); });
    shell_.Attach(vm_);
  }
  // The UI queue and Qt's events until `done`.
  bool RunUntil(const std::function<bool()>& done) {
    // Cards post their work to the UI queue, which Qt's event loop does not run, so each look
    // empties that queue before it asks `done`.
    return RunEventsUntil([&] {
      ui_->RunPending();
      return done();
    });
  }
  // A null card or one without a window counts as not shown, and the probe is then not asked.
  bool Shows(MarkupCardWindow* card) const { return card != nullptr && card->WindowId() && probe_.ShowsItsFill(*card); }

  PrivateXServer server_{1280, 720};
  MarkupCardProbe probe_;
  std::atomic<int> quitting_{0};
  std::vector<std::string> log_;
  ScreenInkShell ink_{{.Log = [this](const std::string& line) { log_.push_back(line); },
                       .Ui = ui_,
                       .Pool = pool_,
                       .Quitting = &quitting_,
                       .Open = [](const ScreenInkSettings&) -> std::shared_ptr<ScreenInkSet> {
                         // Opening a set throws, so the Markup shell gets an ink shell that has no
                         // set behind it.
                         throw std::runtime_error("no Screen Ink in this test");
                       }}};
  MarkupShell shell_{{.Log = [this](const std::string& line) { log_.push_back(line); },
                      .Cards = {.PostToUi = [this](std::function<void()> work) { ui_->Post(std::move(work)); },
                                .Log = [this](const std::string& line) { log_.push_back(line); },
                                .Exclusion = std::make_shared<KeepingExclusion>()},
                      .Ink = &ink_,
                      .Quitting = &quitting_}};
};

TEST_F(MarkupShellTest, AllowOnTheRequestCardLetsTheGuestIn) {
  FakeMarkupConnection& connection = Host();
  AsksToJoin(1, "Ann");
  MarkupCardWindow* card = shell_.RequestCard();
  ASSERT_TRUE(Shows(card));
  // Drops what was sent while the guest asked, so that front() below is the answer to the click.
  connection.TakeSent();
  const xcb_rectangle_t placed = probe_.Geometry(*card);
  probe_.Click(placed.x + 160, probe_.ButtonsMiddle(*card));  // Allow
  ASSERT_TRUE(RunUntil([&] { return !vm_->MarkupGuests()->Items().front()->IsWaiting(); }));
  EXPECT_EQ(SentKinds(connection).front(), "allow");
  // No request is left, so the card went.
  EXPECT_FALSE(card->WindowId());
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "Sharing \xC2\xB7 1 guest");
  LetIn(2);
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "Sharing \xC2\xB7 2 guests");
}

TEST_F(MarkupShellTest, ThreeNoticesThenOneHideCardsOneAndTwo) {
  Host();
  for (std::int32_t id = 1; id <= 3; ++id) LetIn(id);
  // Each guest that says bye leaves one notice, so three guests fill three cards.
  for (std::int32_t id = 1; id <= 3; ++id) FromRelay(FromGuest(id, R"("t":"bye")"));
  ASSERT_EQ(shell_.NoticeCards().size(), 3u);
  for (const auto& card : shell_.NoticeCards()) EXPECT_TRUE(Shows(card.get()));

  vm_->CloseMarkupNotice(1);
  vm_->CloseMarkupNotice(2);
  ASSERT_EQ(vm_->MarkupNotices()->Count(), 1u);
  // Cards follow the position in the list, not the notice: the one left of three moves to the
  // first card, and the other two lose their windows but stay in the vector.
  EXPECT_TRUE(Shows(shell_.NoticeCards()[0].get()));
  EXPECT_FALSE(shell_.NoticeCards()[1]->WindowId());
  EXPECT_FALSE(shell_.NoticeCards()[2]->WindowId());
}

TEST_F(MarkupShellTest, TheTimerRunsOnlyWhileHostingAndDeniesRequestsThatWaitedTooLong) {
  EXPECT_FALSE(shell_.TimerRuns());
  FakeMarkupConnection& connection = Host();
  EXPECT_TRUE(shell_.TimerRuns());
  AsksToJoin(1, "Ann");
  connection.TakeSent();
  // Only the manual clock jumps 61 seconds; the shell's timer ticks in real time within RunUntil
  // and finds the request too old.
  clock_->Advance(61 * kTicksPerSecond);
  ASSERT_TRUE(RunUntil([&] { return !vm_->MarkupRequest(); }));
  EXPECT_EQ(SentKinds(connection), std::vector<std::string>{"deny"});

  vm_->StopMarkup();
  // No events run between the stop and this check, so the timer must end within the StopMarkup
  // call itself.
  EXPECT_FALSE(shell_.TimerRuns());
}

TEST_F(MarkupShellTest, TheQuitStepsEndTheSessionWithEnd) {
  FakeMarkupConnection& connection = Host();
  LetIn(1);
  connection.TakeSent();
  shell_.DisposeFollower();
  shell_.StopMarkup();
  shell_.StopTimer();
  shell_.DisposeCards();
  // The whole list is compared: the four steps together send one message, and none of the later
  // ones adds a second.
  EXPECT_EQ(connection.Sent(), std::vector<std::string>{R"({"t":"end"})"});
  EXPECT_TRUE(connection.Disposed());
  EXPECT_FALSE(vm_->IsMarkupOn());
  EXPECT_FALSE(shell_.TimerRuns());
}

}  // namespace
}  // namespace pelmorant
