/*
 * Checks how free bytes become text and how that text reaches the user: the refusal and the
 * low-space message are expected to word the free space as Format does.
 */
#include "model/screen/RecordingDiskSpace.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelmorant {
namespace {

// Units are binary and the value is cut, not rounded: 1,610,612,735 is one byte below 1.5 x
// 1,073,741,824 and shows 1.4, so the text does not promise more than is free.
TEST(RecordingDiskSpaceTest, FormatGivesWholeMegabytesBelowAGibibyteAndTruncatedTenthsFromThere) {
  const struct {
    std::int64_t Bytes;
    const char* Expected;
  } cases[] = {
      {-5, "0 MB"},
      {0, "0 MB"},
      {1'048'575, "0 MB"},
      {1'048'576, "1 MB"},
      {1'073'741'823, "1023 MB"},
      {1'073'741'824, "1.0 GB"},
      {1'610'612'735, "1.4 GB"},
      {1'610'612'736, "1.5 GB"},
      {2'147'483'647, "1.9 GB"},
      {1'099'511'627'776, "1024.0 GB"},
      {std::numeric_limits<std::int64_t>::max(), "8589934591.9 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordingDiskSpace::Format(c.Bytes), c.Expected) << c.Bytes;
}

TEST(RecordingDiskSpaceTest, RefuseStartRefusesAGibibyteLessOne) {
  EXPECT_EQ(RecordingDiskSpace::RefuseStart(1'073'741'824, "/home"), std::nullopt);
  EXPECT_EQ(RecordingDiskSpace::RefuseStart(1'073'741'823, "/home"),
            "Not enough disk space to record: 1023 MB free on /home, at least 1 GB needed.");
  EXPECT_EQ(RecordingDiskSpace::RefuseStart(-1, "/"), "Not enough disk space to record: 0 MB free on /, at least 1 GB needed.");
}

TEST(RecordingDiskSpaceTest, RunningLowSaysTheRecordingWasSaved) {
  // One byte below 500 x 1,048,576, so the cut gives 499 MB.
  EXPECT_EQ(RecordingDiskSpace::RunningLow(524'287'999, "/home"),
            "Disk space is running low: 499 MB free on /home. The recording was stopped and saved.");
}

}  // namespace
}  // namespace pelmorant
