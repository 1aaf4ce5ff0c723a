// The Bubble's menu as the program shows it: a Qt menu on the UI thread whose choice, or its
// closing without one, goes back to the Bubble.
#include "Pelmorant.App/shell/BubbleMenuPresenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <memory>
#include <optional>
#include <thread>

#include "Pelmorant.App/shell/QtDispatcher.h"
#include "support/OffscreenApplication.h"
#include "support/RunEventsUntil.h"

namespace pelmorant {
namespace {

using testing::RunEventsUntil;

class BubbleMenuPresenterTest : public ::testing::Test {
 protected:
  BubbleMenuPresenterTest() { testing::EnsureOffscreenApplication(); }

  // Shows the menu from another thread, as the Bubble's thread does, and waits for it.
  QMenu* Show(bool recording) {
    const BubbleWindow::MenuPresenter present = QtBubbleMenu(ui_);
    std::thread bubble([&] {
      present(BubbleMenu::Items(BubbleSettings(), recording, false), 40, 50,
              [this](std::int32_t id) { chosen_ = id; });
    });
    bubble.join();
    EXPECT_TRUE(RunEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  std::shared_ptr<QtDispatcher> ui_ = std::make_shared<QtDispatcher>();
  std::optional<std::int32_t> chosen_;
};

TEST_F(BubbleMenuPresenterTest, ShowsTheItemsWithTheirChecksAndHandsBackTheChoice) {
  QMenu* menu = Show(true);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions())
    texts << (action->isSeparator() ? "-" : (action->isChecked() ? "[x] " : "") + action->text());
  EXPECT_EQ(texts, (QStringList{"[x] &Circle", "&Rounded square", "-", "&Mirror", "[x] S&nap to a corner", "-",
                                "&Stop recording", "&Hide the Bubble"}));
  menu->actions().at(3)->trigger();
  menu->close();
  EXPECT_TRUE(RunEventsUntil([&] { return chosen_.has_value(); }));
  EXPECT_EQ(chosen_, 3);
}

TEST_F(BubbleMenuPresenterTest, AMenuClosedWithoutAChoiceAnswersNone) {
  QMenu* menu = Show(false);
  ASSERT_NE(menu, nullptr);
  menu->close();
  EXPECT_TRUE(RunEventsUntil([&] { return chosen_.has_value(); }));
  EXPECT_EQ(chosen_, 0);
}

}  // namespace
}  // namespace pelmorant
