/*
 * Checks the two texts a clip row shows or speaks: the duration as minutes and seconds, and the
 * accessible name, which follows the selection flag at the time it is asked for.
 */
#include "viewmodels/main/ClipItemViewModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

TEST(ClipItemViewModelTest, FormatDurationGivesWholeMinutesAndTwoDigitSeconds) {
  // Parts of a second are cut off, so 59.9 seconds stays 0:59. Minutes run past an hour: 3725
  // seconds is 62 * 60 + 5, or 62:05.
  const struct {
    std::int64_t Ticks;
    std::string Text;
  } cases[] = {
      {0, "0:00"},
      {59 * kTicksPerSecond + 9 * kTicksPerSecond / 10, "0:59"},
      {60 * kTicksPerSecond, "1:00"},
      {95 * kTicksPerSecond, "1:35"},
      {3725 * kTicksPerSecond, "62:05"},
      // The wall clock stepped back during a recording.
      {-5 * kTicksPerSecond, "0:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClipItemViewModel::FormatDuration(TimeSpan(c.Ticks)), c.Text) << c.Ticks;
  }
}

TEST(ClipItemViewModelTest, TheAccessibleNameSaysWhetherTheRowIsSelected) {
  ClipItemViewModel row{"0123456789ab", "Wave", "1:35", false};
  EXPECT_EQ(row.AccessibleName(), "Wave, 1:35");
  row.IsSelected = true;
  EXPECT_EQ(row.AccessibleName(), "Wave, 1:35, selected");
}

}  // namespace
}  // namespace pelmorant
