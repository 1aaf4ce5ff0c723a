// The host's way out at the end of the program, with the program's relay client and a scripted
// relay on 127.0.0.1: the session stops, then the view model and its client go at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/markup/MarkupRelayClient.h"
#include "support/ScriptedWebSocketServer.h"
#include "viewmodels/main/MarkupViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class MarkupHostQuitTest : public MarkupViewModelTest {
 protected:
  MarkupHostQuitTest() {
    auto client = std::make_shared<MarkupRelayClient>(*WebAddress::Parse(relay_.Address()), [](const std::string&) {});
    client_ = client;
    vm_->SetMarkupServices(std::move(client), nullptr);
  }

  ScriptedWebSocketServer relay_;
  std::weak_ptr<MarkupRelayClient> client_;
};

TEST_F(MarkupHostQuitTest, TheRelayHearsTheEndAndTheCloseWhenTheProgramEndsRightAfterTheStop) {
  Run(vm_->StartMarkupAsync());
  ASSERT_EQ(relay_.WaitForConnection(), "/ws/host");
  relay_.SendText(0, kRoom);
  ui_->RunUntil([&] { return vm_->MarkupCode() == "ABC234"; });

  vm_->StopMarkup();
  vm_.reset();
  EXPECT_TRUE(client_.expired()) << "the relay client ends with the view model";

  relay_.WaitForEnd();
  const auto received = relay_.WaitForMessages(0, 0);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().Bytes, R"({"t":"end"})");
  EXPECT_EQ(relay_.WaitForClose(), std::make_pair(1000, std::string("stopped")));
}

}  // namespace
}  // namespace pelmorant
