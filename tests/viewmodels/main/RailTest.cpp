/*
 * Plain value tests for the rail: which tab a saved name restores to, which tabs show the feed and
 * the side panel, and how much room the items need. The helpers are called statically with literal
 * inputs, so no view model or engine is involved and the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewmodels/main/RailFit.h"
#include "viewmodels/main/RailTabs.h"

namespace pelmorant::testing {
namespace {

// The lookup ignores case and "edit" leads to "Video". An unknown name, an empty one and no saved
// value at all fall back to "Clips".
TEST(RailTabsTest, RestoreTakesTheSavedTabInItsOwnSpelling) {
  const struct {
    std::optional<std::string> saved;
    std::string tab;
  } cases[] = {{"EDIT", "Video"},        {"edit", "Video"},    {"camera", "Camera"}, {"PHOTO", "Photo"},
               {"Settings", "Settings"}, {"Nowhere", "Clips"}, {"", "Clips"},        {std::nullopt, "Clips"}};
  for (const auto& c : cases) EXPECT_EQ(RailTabs::Restore(c.saved), c.tab) << c.saved.value_or("(none)");
}

TEST(RailTabsTest, TheTabsDecideTheFeedAndTheSidePanel) {
  std::vector<std::string> feed;
  for (const std::string& tab : RailTabs::All()) {
    if (RailTabs::ShowsOutputFeed(tab)) feed.push_back(tab);
  }
  EXPECT_EQ(feed, (std::vector<std::string>{"Clips", "Overlays", "Camera"}));
  EXPECT_FALSE(RailTabs::ShowsSidePanel("Settings", false));
  EXPECT_FALSE(RailTabs::ShowsSidePanel("Photo", true));
  EXPECT_FALSE(RailTabs::ShowsSidePanel("Video", true));
  EXPECT_TRUE(RailTabs::ShowsSidePanel("Clips", true));
  EXPECT_TRUE(RailTabs::ShowsSidePanel("Photo", false));
}

TEST(RailFitTest, TheRailMeasuresItsVisibleItems) {
  const std::vector<RailFit::Item> items = {{40, 2, 3, true}, {40, 2, 3, false}, {30, 0, 1, true}};
  // A visible item takes the sum of its three numbers, 40 + 2 + 3 and 30 + 0 + 1, and the hidden
  // one adds nothing.
  EXPECT_EQ(RailFit::Needed(10, items), 10 + 45 + 31);
  // With labels the first number gives way to 64 for both visible items: 64 + 5 and 64 + 1.
  EXPECT_EQ(RailFit::LabelledNeeded(10, items), 10 + 69 + 65);
  // The second value must stay strictly below the third, and a first value of zero refuses even
  // when there is room.
  EXPECT_TRUE(RailFit::BarsBeside(50, 100, 101));
  EXPECT_FALSE(RailFit::BarsBeside(50, 101, 101));
  EXPECT_FALSE(RailFit::BarsBeside(0, 10, 101));

  // With 500 needed, 400 hides the labels and exactly 500 shows them. An available size of 0 or
  // less does not count as too small, but compact wins over it.
  const struct {
    bool compact;
    double available;
    bool shows;
  } cases[] = {{false, 0, true}, {false, -1, true}, {false, 400, false}, {false, 500, true}, {true, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(RailFit::ShowsLabels(c.compact, c.available, 500), c.shows) << c.available;
}

}  // namespace
}  // namespace pelmorant::testing
