// A host's and a guest's main view model in one Markup Session through the relay, in-process on
// 127.0.0.1, each with the program's relay client.
#include <gtest/gtest.h>

#include "Relay/RelayHarness.h"
#include "engine/markup/MarkupRelayClient.h"
#include "model/markup/MarkupMirrorWire.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class MarkupOverRelayTest : public MainViewModelTest {
 protected:
  MarkupOverRelayTest() {
    guest_ = MainViewModel::Create(host_, nullptr, folder_ / "guest", folder_ / "program", clock_, ui_, pool_);
    const auto log = [](const std::string&) {};
    vm_->SetMarkupServices(std::make_shared<MarkupRelayClient>(relay_.Base(), log), nullptr);
    guest_->SetMarkupServices(std::make_shared<MarkupRelayClient>(relay_.Base(), log), nullptr);
    vm_->GuestMarkupChanged.Subscribe([this](const GuestList<GuestStroke>& strokes) { hostSees_ = strokes; });
  }
  ~MarkupOverRelayTest() override {
    vm_->StopMarkup();
    guest_->LeaveMarkup();
    guest_.reset();
  }

  RelayUnderTest relay_;
  std::shared_ptr<MainViewModel> guest_;
  GuestList<GuestStroke> hostSees_ = EmptyGuestList<GuestStroke>();
};

TEST_F(MarkupOverRelayTest, AGuestLetInDrawsOnTheHostsScreenAndSeesTheHostsInk) {
  Run(vm_->StartMarkupAsync());
  ui_->RunUntil([&] { return !vm_->MarkupCode().empty(); });
  EXPECT_EQ(vm_->MarkupStatus(), "Guests can join with the link or the code.");
  EXPECT_EQ(vm_->MarkupLink(), "https://relay.test/join/" + vm_->MarkupCode());

  guest_->SetMarkupJoinCode(vm_->MarkupCode());
  guest_->SetMarkupGuestName("Ann");
  Run(guest_->JoinMarkupAsync());
  ui_->RunUntil([&] { return vm_->MarkupRequest() != nullptr; });
  EXPECT_EQ(vm_->MarkupRequest()->RequestText(), "Ann (unverified) wants to mark up your screen");
  EXPECT_EQ(guest_->GuestStatus(), "Waiting for the Host to let you in\xE2\x80\xA6");
  vm_->MarkupRequest()->Allow();
  ui_->RunUntil([&] { return guest_->IsGuestIn(); });
  EXPECT_EQ(vm_->BubbleMarkupBadge(), "Sharing \xC2\xB7 1 guest");

  // The guest's stroke reaches the host's Screen Ink.
  EXPECT_FALSE(guest_->GuestPress(0.25, 0.5));
  guest_->GuestMove(0.5, 0.5);
  guest_->GuestMove(0.75, 0.5);
  guest_->GuestRelease();
  ui_->RunUntil([&] { return hostSees_->size() == 1 && hostSees_->front().Points->size() == 3; });
  EXPECT_EQ(hostSees_->front().Points->back(), (InkPoint{0.75f, 0.5f}));

  // The host's own ink reaches the guest's scene.
  vm_->SendHostInk({MarkupWire::Mirror::Down(1, 0.5, 0.25, 4, false, InkColor::Blue)});
  ui_->RunUntil([&] { return guest_->GuestScene().Strokes->size() == 2; });

  // The host stops: the guest's session ends with the session's end.
  vm_->StopMarkup();
  ui_->RunUntil([&] { return guest_->GuestSide() && guest_->GuestSide()->Phase() == GuestPhase::Ended; });
  EXPECT_EQ(guest_->GuestStatus(), "The Markup Session ended.");
}

}  // namespace
}  // namespace pelmorant
