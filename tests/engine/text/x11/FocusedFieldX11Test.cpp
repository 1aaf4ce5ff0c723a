#include "engine/text/FocusedField.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/AccessibilitySession.h"

namespace pelmorant {
namespace {

using testing::TextPeer;

// One private X server and session bus for the suite.
class FocusedFieldX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new testing::AccessibilitySession; }
  static void TearDownTestSuite() { delete session_; }

  TextPeer StartPeer(const std::vector<std::string>& arguments) { return testing::AccessiblePeer(arguments); }
  FocusedBox FirstReading() { return testing::FirstReading(ui_, field_); }

  static inline testing::AccessibilitySession* session_ = nullptr;
  ManualDispatcher ui_;
  FocusedField field_{ui_};
};

TEST_F(FocusedFieldX11Test, EachKindOfField) {
  struct Case {
    std::string Field;
    FocusedBox Expected;
  };
  const std::vector<Case> cases = {
      {"line", {false, "some words", false}},
      {"multi", {false, "some words", false}},
      {"password", {false, "", true}},
      {"readonly", {true, "some words", false}},
  };
  for (const Case& c : cases) {
    TextPeer peer = StartPeer({"--field", c.Field, "--text", "some words"});
    EXPECT_EQ(FirstReading(), c.Expected) << c.Field;
  }
}

TEST_F(FocusedFieldX11Test, AStoppedAppGivesTheEmptyReadingInTimeAndTheNextReadingAfterItGoesOn) {
  TextPeer peer = StartPeer({"--text", "still here"});
  ASSERT_EQ(FirstReading(), (FocusedBox{false, "still here", false}));
  kill(peer.Pid(), SIGSTOP);
  EXPECT_EQ(testing::RunOnDispatcher(ui_, field_.ReadAsync()), FocusedBox{});
  kill(peer.Pid(), SIGCONT);
  EXPECT_EQ(FirstReading(), (FocusedBox{false, "still here", false}));
}

}  // namespace
}  // namespace pelmorant
