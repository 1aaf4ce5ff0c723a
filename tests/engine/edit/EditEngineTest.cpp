/*
 * Checks small pieces of the export machinery without any media: the trim left after a piece, the
 * conversion of percentages to fractions, and the deletion of an output file. The deletion tests
 * work on real files in a temporary folder, but with a manual clock and dispatcher.
 */
#include "engine/edit/EditEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/edit/Percent.h"
#include "model/core/ManualDispatcher.h"
#include "platform/core/PlatformError.h"
#include "support/Files.h"
#include "support/ManualClock.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

// A tick is 100 ns, so 0.5 s becomes 5,000,000 ticks.
constexpr TimeSpan EditEngineSeconds(double seconds) { return TimeSpan(static_cast<TimeSpan::rep>(seconds * 1e7)); }

TEST(EditEngineTest, TrimFromEndIsWhatIsLeftAfterThePieceNeverNegative) {
  const struct {
    double duration;
    double inPoint;
    double length;
    double trim;
  } cases[] = {
      {10, 2, 3, 5},
      {10, 0, 10, 0},
      {10, 4, 8, 0},
      {0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    Segment segment;
    segment.InPoint = EditEngineSeconds(c.inPoint);
    segment.Length = EditEngineSeconds(c.length);
    EXPECT_EQ(EditEngine::TrimFromEnd(EditEngineSeconds(c.duration), segment), EditEngineSeconds(c.trim))
        << c.duration << " " << c.inPoint << " " << c.length;
  }
  // Adding these two values would overflow, so the trim must come out as zero without relying on
  // their plain sum.
  Segment huge;
  huge.InPoint = TimeSpan::max();
  huge.Length = TimeSpan::max();
  EXPECT_EQ(EditEngine::TrimFromEnd(EditEngineSeconds(10), huge), TimeSpan::zero());
}

TEST(EditEngineTest, PercentReportsClampedFractions) {
  std::vector<double> reported;
  const Percent percent([&](double fraction) { reported.push_back(fraction); });
  // Out-of-range values are pulled to the ends, 150 to 1.0 and -3 to 0.0, while 50 becomes 0.5.
  for (const double value : {150.0, -3.0, 0.0, 50.0, 100.0}) percent.Report(value);
  EXPECT_EQ(reported, (std::vector<double>{1.0, 0.0, 0.0, 0.5, 1.0}));
}

TEST(EditEngineTest, TryDeleteAsyncRemovesAFileAndTakesAMissingOneAsDeleted) {
  testing::TempFolder folder;
  testing::ManualClock clock;
  ManualDispatcher dispatcher;
  testing::WriteText(folder / "export.mp4.part", "partial");
  SyncWait(EditEngine::TryDeleteAsync(folder / "export.mp4.part", clock, dispatcher));
  EXPECT_FALSE(std::filesystem::exists(folder / "export.mp4.part"));
  // Nothing is compared here: the test passes if the call returns without throwing.
  SyncWait(EditEngine::TryDeleteAsync(folder / "absent.mp4", clock, dispatcher));
}

TEST(EditEngineTest, TryDeleteAsyncNeverRemovesAFolder) {
  testing::TempFolder folder;
  testing::ManualClock clock;
  ManualDispatcher dispatcher;
  std::filesystem::create_directory(folder / "output.mp4");
  // The folder is empty, so a plain std::filesystem::remove would delete it; the call has to tell
  // folders from files.
  EXPECT_THROW(SyncWait(EditEngine::TryDeleteAsync(folder / "output.mp4", clock, dispatcher)), PlatformError);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "output.mp4"));
}

}  // namespace
}  // namespace pelmorant
