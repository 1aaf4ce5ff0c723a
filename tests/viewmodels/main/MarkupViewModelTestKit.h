#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/FakeMarkupRelay.h"
#include "support/FakeScreenCapture.h"
#include "support/MarkupSessionScript.h"
#include "support/RunTask.h"
#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant::testing {

inline const std::string kRoom = R"({"t":"room","code":"ABC234","link":"https://relay/j/ABC234"})";

// A main view model with a fake relay, pictures service and capture service, and the Markup
// events it raised.
class MarkupViewModelTest : public MainViewModelTest {
 protected:
  explicit MarkupViewModelTest(bool withCapture = true) {
    if (withCapture) vm_->SetScreenCapture(capture_, nullptr);
    vm_->SetMarkupServices(relay_, pictures_);
    vm_->GuestMarkupChanged.Subscribe([this](const GuestList<GuestStroke>& strokes) { markup_.push_back(strokes); });
    vm_->GuestMomentsArrived.Subscribe([this](const GuestMoments& moments) { moments_.push_back(moments); });
    vm_->GuestOverlayChanged.Subscribe([this](const GuestOverlay& overlay) { overlays_.push_back(overlay); });
    vm_->HostInkMirrorChanged.Subscribe([this](bool on) { mirror_.push_back(on); });
    vm_->MarkupTargetChanged.Subscribe(
        [this](const std::optional<CaptureCandidate>& target) { targets_.push_back(target); });
    Run(vm_->InitializeAsync());
  }

  // Starts a flow without waiting for it; `done` is set when it ended.
  void StartInBackground(Task<> flow, bool& done) {
    StartDetached(
        [](Task<> task, bool& finished) -> Task<> {
          co_await std::move(task);
          finished = true;
        }(std::move(flow), done),
        [](std::exception_ptr) { ADD_FAILURE() << "the flow failed"; });
    ui_->RunPending();
  }

  // Hosts with the relay answering at once; the room opens unless told not to.
  FakeMarkupConnection& Host(bool openRoom = true) {
    Run(vm_->StartMarkupAsync());
    FakeMarkupConnection& connection = *relay_->Last().Connection;
    if (openRoom) FromRelay(kRoom);
    return connection;
  }
  // A text from the relay to the host's last connection, as the relay's thread delivers it.
  void FromRelay(const std::string& text) {
    const auto host = std::find_if(relay_->calls.rbegin(), relay_->calls.rend(),
                                   [](const auto& call) { return call->What == FakeMarkupRelay::Kind::Host; });
    ASSERT_NE(host, relay_->calls.rend());
    (*host)->Text(text);
    ui_->RunPending();
  }
  void AsksToJoin(std::int32_t id, const std::string& name) {
    FromRelay(FromGuest(id, R"("t":"join","name":")" + name + R"(","v":1)"));
  }
  void LetIn(std::int32_t id) {
    AsksToJoin(id, "Guest " + std::to_string(id));
    vm_->AllowGuest(id);
  }
  // Kinds of the messages sent since the last call, in order.
  std::vector<std::string> SentKinds(FakeMarkupConnection& connection) {
    std::vector<std::string> kinds;
    for (const std::string& text : connection.TakeSent()) {
      const std::size_t at = text.find(R"("t":")");
      kinds.push_back(at == std::string::npos ? text : text.substr(at + 5, text.find('"', at + 5) - at - 5));
    }
    return kinds;
  }

  std::shared_ptr<FakeScreenCapture> capture_ = std::make_shared<FakeScreenCapture>(*ui_, folder_.Path().string());
  std::shared_ptr<FakeMarkupRelay> relay_ = std::make_shared<FakeMarkupRelay>(*ui_);
  std::shared_ptr<FakeMarkupPictures> pictures_ = std::make_shared<FakeMarkupPictures>();
  std::vector<GuestList<GuestStroke>> markup_;
  std::vector<GuestMoments> moments_;
  std::vector<GuestOverlay> overlays_;
  std::vector<bool> mirror_;
  std::vector<std::optional<CaptureCandidate>> targets_;
};

}  // namespace pelmorant::testing
