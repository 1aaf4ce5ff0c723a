// A Markup Session from end to end on a private X server: a host's main view
// model shares the first display through the relay, in-process on 127.0.0.1, with the program's
// relay client, pictures service, Screen Ink and Markup shell; a guest's main view model joins.
#include <gtest/gtest.h>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"
#include "Pelmorant.App/services/MarkupPicturesService.h"
#include "Pelmorant.App/shell/MarkupShell.h"
#include "Pelmorant.App/shell/ScreenInkShell.h"
#include "Relay/ProxyV2Forwarder.h"
#include "Relay/RelayHarness.h"
#include "engine/markup/MarkupRelayClient.h"
#include "engine/text/TextPaster.h"
#include "support/DisplayCandidates.h"
#include "support/FakeScreenCapture.h"
#include "support/OffscreenApplication.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class KeptExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return true; }
};

class MarkupEndToEndTest : public MainViewModelTest {
 protected:
  MarkupEndToEndTest() {
    EnsureOffscreenApplication();
    const auto log = [this](const std::string& line) { reports_.Add(&InkReports::Log, line); };
    capture_->targets = {FirstDisplayCandidate()};
    vm_->SetScreenCapture(capture_, nullptr);
    vm_->SetMarkupServices(std::make_shared<MarkupRelayClient>(relay_.Base(), log),
                           std::make_shared<MarkupPicturesService>(log));
    vm_->SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { markup_->OnViewModelChanged(args.PropertyName); });
    Run(vm_->InitializeAsync());
    ink_.emplace(ScreenInkShell::Setup{
        .TestRun = true,
        .Log = log,
        .LogPath = "/logs/app.log",
        .Ui = ui_,
        .Pool = pool_,
        .Quitting = &quitting_,
        .ViewModel = [this] { return vm_; },
        .Paster = [this]() -> TextPaster& { return paster_; },
        .Open =
            [log](const ScreenInkSettings& settings) {
              // One monitor, as the server lists none and the shared display is its whole root.
              return ScreenInkSet::Open(settings, ScreenInkSet::OnDesktop(log, [] {
                                          return std::vector<ScreenInkSet::Rect>{
                                              {0, 0, kInkScreenWidth, kInkScreenHeight}};
                                        }));
            }});
    markup_.emplace(MarkupShell::Setup{
        .Log = log,
        .Cards = {.PostToUi = [this](std::function<void()> work) { ui_->Post(std::move(work)); },
                  .Log = log,
                  .Exclusion = std::make_shared<KeptExclusion>()},
        .Ink = &*ink_,
        .Quitting = &quitting_});
    markup_->Attach(vm_);
    guest_ = MainViewModel::Create(host_, nullptr, folder_ / "guest", folder_ / "program", clock_, ui_, pool_);
    // The guest reaches the relay through a forwarder that can cut its connection.
    guest_->SetMarkupServices(
        std::make_shared<MarkupRelayClient>(
            *WebAddress::Parse("ws://127.0.0.1:" + std::to_string(forwarder_.Port())), log),
        nullptr);
  }
  ~MarkupEndToEndTest() override {
    vm_->StopMarkup();
    guest_->LeaveMarkup();
    markup_.reset();
    ink_.reset();
    guest_.reset();
  }

  // Runs the UI queue until `done`, looking again at least every 50 ms.
  void RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited in vain";
      if (ui_->RunPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  PrivateXServer server_{kInkScreenWidth, kInkScreenHeight};
  InkDesktop desktop_;
  InkReports reports_;
  RelayUnderTest relay_;
  ProxyV2Forwarder forwarder_{relay_.Port(), std::nullopt};
  std::atomic<int> quitting_{0};
  TextPaster paster_{*ui_, [](const std::string&) {}, [](const std::string&) {}};
  std::shared_ptr<FakeScreenCapture> capture_ = std::make_shared<FakeScreenCapture>(*ui_, folder_.Path().string());
  std::optional<ScreenInkShell> ink_;
  std::optional<MarkupShell> markup_;
  std::shared_ptr<MainViewModel> guest_;
};

TEST_F(MarkupEndToEndTest, TheGuestsStrokeShowsOnTheHostsScreenAndTheHostsInkReachesTheGuest) {
  Run(vm_->StartMarkupAsync());
  RunUntil([&] { return !vm_->MarkupCode().empty(); });
  guest_->SetMarkupJoinCode(vm_->MarkupCode());
  guest_->SetMarkupGuestName("Ann");
  Run(guest_->JoinMarkupAsync());
  RunUntil([&] { return vm_->MarkupRequest() != nullptr; });
  vm_->MarkupRequest()->Allow();
  RunUntil([&] { return guest_->IsGuestIn(); });

  // The pictures of the shared display arrive; each one shown is acknowledged.
  RunUntil([&] { return guest_->GuestPicture() != nullptr; });
  // The server lists no monitors, so its one display is the whole root.
  EXPECT_DOUBLE_EQ(guest_->GuestAspect(), static_cast<double>(kInkScreenWidth) / kInkScreenHeight);
  guest_->GuestPictureShown();

  // The guest's stroke across the middle of the shared display, in its colour (Yellow, the first
  // the host's red pen leaves free), on the host's screen, and nowhere above it.
  guest_->SetGuestPenWidth(12);
  EXPECT_FALSE(guest_->GuestPress(0.25, 0.5));
  for (double x = 0.3; x < 0.76; x += 0.05) guest_->GuestMove(x, 0.5);
  guest_->GuestRelease();
  guest_->GuestTick();
  RunUntil([&] { return ScreenShows(1440, 540, 0xFFFFD60A); });
  EXPECT_TRUE(ScreenShows(2400, 540, 0xFFFFD60A));
  EXPECT_FALSE(ScreenShows(1440, 300, 0xFFFFD60A));

  // The host draws with Screen Ink: the mirror of its ink reaches the guest's scene.
  const std::size_t before = guest_->GuestScene().Strokes->size();
  ink_->Command(ScreenInkCommand::Draw);
  RunUntil([&] { return vm_->CurrentScreenInkMode() == ScreenInkMode::Draw; });
  desktop_.Drag({{400, 200}, {500, 220}, {600, 240}, {700, 260}});
  RunUntil([&] { return guest_->GuestScene().Strokes->size() > before; });

  // The guest's connection is cut: it comes back a second later, its marks kept.
  forwarder_.Cut();
  RunUntil([&] { return guest_->IsGuestReconnecting(); });
  EXPECT_EQ(guest_->GuestStatus(), "The connection was lost. Reconnecting\xE2\x80\xA6");
  clock_->Advance(kTicksPerSecond);
  RunUntil([&] {
    guest_->GuestTick();
    return guest_->IsGuestIn();
  });
  EXPECT_EQ(guest_->GuestStatus(), "You're back in.");
  EXPECT_FALSE(guest_->GuestScene().Strokes->empty());
  EXPECT_TRUE(ScreenShows(1440, 540, 0xFFFFD60A));
  // The host hears of the return on its own connection, which may come after the guest's.
  RunUntil([&] { return vm_->MarkupGuests()->Items().front()->StateText() == "can draw"; });
}

}  // namespace
}  // namespace pelmorant
