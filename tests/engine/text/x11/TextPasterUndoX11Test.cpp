#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "engine/text/TextPaster.h"
#include "support/AccessibilitySession.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using testing::TextPeer;
using Outcome = TextPaster::UndoOutcome;

// The paster's undo with the field readable: one private X server and session bus for the suite.
class TextPasterUndoX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new testing::AccessibilitySession; }
  static void TearDownTestSuite() { delete session_; }

  template <typename T>
  T Run(Task<T> task) {
    return testing::RunOnDispatcher(ui_, std::move(task));
  }

  // A line field holding "before", in front and readable, with " and after" pasted at its end.
  std::unique_ptr<TextPeer> PastedPeer(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"--text", "before"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    auto peer = std::make_unique<TextPeer>(arguments, true, testing::kAccessibleEnvironment);
    EXPECT_EQ(testing::FirstReading(ui_, field_).Value, "before");
    EXPECT_TRUE(Run(paster_.Paste(" and after", {}, {}, true)));
    EXPECT_TRUE(peer->Shows("before and after"));
    return peer;
  }

  static inline testing::AccessibilitySession* session_ = nullptr;
  ManualDispatcher ui_;
  FocusedField field_{ui_};
  TextPaster paster_{ui_, [](const std::string&) {}, [](const std::string&) {}};
};

TEST_F(TextPasterUndoX11Test, UndoTakesThePasteBack) {
  const auto peer = PastedPeer();
  EXPECT_EQ(Run(paster_.UndoAsync([] { return true; })), Outcome::Undone);
  EXPECT_TRUE(peer->Shows("before"));
}

TEST_F(TextPasterUndoX11Test, TypingAfterThePasteLeavesTheFieldAlone) {
  const auto peer = PastedPeer();
  testing::X11Client user;
  user.Type({XK_x});
  user.Sync();
  ASSERT_TRUE(peer->Shows("before and afterx"));
  EXPECT_EQ(Run(paster_.UndoAsync([] { return true; })), Outcome::ChangedSince);
  // No Ctrl+Z reached the field: the typing undoes with one more.
  user.Type({XK_Control_L, XK_z});
  user.Sync();
  EXPECT_TRUE(peer->Shows("before and after"));
}

TEST_F(TextPasterUndoX11Test, AFieldThatIgnoresCtrlZIsNotUndone) {
  const auto peer = PastedPeer({"--ignore-undo"});
  EXPECT_EQ(Run(paster_.UndoAsync([] { return true; })), Outcome::NotUndone);
  EXPECT_EQ(testing::FirstReading(ui_, field_).Value, "before and after");
}

TEST_F(TextPasterUndoX11Test, AWindowNoLongerInFrontGetsNoKey) {
  const auto peer = PastedPeer();
  EXPECT_EQ(Run(paster_.UndoAsync([] { return false; })), Outcome::NotInFront);
  EXPECT_EQ(testing::FirstReading(ui_, field_).Value, "before and after");
}

}  // namespace
}  // namespace pelmorant
