#include "model/bubble/BubbleMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmorant {
namespace {

std::vector<std::string> BubbleMenuRows(const std::vector<BubbleMenuItem>& items) {
  std::vector<std::string> rows;
  for (const BubbleMenuItem& item : items)
    rows.push_back(item.IsSeparator() ? "-" : std::to_string(item.Id) + (item.Checked ? " [x] " : " ") + item.Text);
  return rows;
}

TEST(BubbleMenuTest, ListsTheCommandsWithTheirChecksAndTheStateTexts) {
  BubbleSettings settings;
  EXPECT_EQ(BubbleMenuRows(BubbleMenu::Items(settings, false, false)),
            (std::vector<std::string>{"1 [x] &Circle", "2 &Rounded square", "-", "3 &Mirror", "6 [x] S&nap to a corner",
                                      "-", "5 Record &screen\u2026", "4 &Hide the Bubble"}));
  settings.Shape = BubbleShape::RoundedSquare;
  settings.Mirror = true;
  settings.SnapToCorner = false;
  EXPECT_EQ(BubbleMenuRows(BubbleMenu::Items(settings, true, true)),
            (std::vector<std::string>{"1 &Circle", "2 [x] &Rounded square", "-", "3 [x] &Mirror", "6 S&nap to a corner",
                                      "-", "5 &Stop recording", "8 Stop sh&aring", "4 &Hide the Bubble"}));
}

}  // namespace
}  // namespace pelmorant
