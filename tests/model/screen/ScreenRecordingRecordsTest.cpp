/*
 * Checks the small value types around screen recording: the mapping between two quality
 * enumerations, the joined texts of a recent item, and equality and text form of the records.
 */
#include <gtest/gtest.h>

#include "model/screen/CaptureCandidate.h"
#include "model/screen/RecentScreenRecordingItem.h"
#include "model/screen/ScreenPicture.h"
#include "model/screen/ScreenQualities.h"
#include "model/screen/ScreenRecordingChoice.h"

namespace pelmorant {
namespace {

TEST(ScreenRecordingRecordsTest, ToRecordingQualityMapsTheStoredNumbering) {
  EXPECT_EQ(ScreenQualities::ToRecordingQuality(ScreenQuality::Small), RecordingQuality::Small);
  EXPECT_EQ(ScreenQualities::ToRecordingQuality(ScreenQuality::Balanced), RecordingQuality::Balanced);
  EXPECT_EQ(ScreenQualities::ToRecordingQuality(ScreenQuality::High), RecordingQuality::High);
  // Numbers outside the enumeration, above or below, fall back to Balanced, so a stored value that
  // is not known still gives a usable quality.
  EXPECT_EQ(ScreenQualities::ToRecordingQuality(static_cast<ScreenQuality>(7)), RecordingQuality::Balanced);
  EXPECT_EQ(ScreenQualities::ToRecordingQuality(static_cast<ScreenQuality>(-1)), RecordingQuality::Balanced);
}

TEST(ScreenRecordingRecordsTest, RecentItemJoinsItsTexts) {
  const RecentScreenRecordingItem item{"/v/a.mp4", "a.mp4", "Today 10:00", "12 MB"};
  EXPECT_EQ(item.AccessibleName(), "a.mp4, Today 10:00, 12 MB");
  EXPECT_EQ(item.DetailText(), "Today 10:00 \u00B7 12 MB");
}

TEST(ScreenRecordingRecordsTest, RecordsCompareByValueAndPicturesByIdentity) {
  ScreenTarget target;
  target.Name = "Notes";
  EXPECT_EQ((CaptureCandidate{3, target}), (CaptureCandidate{3, target}));
  EXPECT_NE((CaptureCandidate{3, target}), (CaptureCandidate{4, target}));
  EXPECT_EQ((CaptureCandidate{3, target}).ToString(),
            "CaptureCandidate { Handle = 3, Target = " + target.ToString() + " }");
  // Only the microphone's id is set, so the text also pins the defaults: 30 frames per second,
  // Balanced, and both sound sources off. An empty Folder prints as nothing, which leaves two
  // spaces before the brace.
  ScreenRecordingChoice choice;
  choice.MicrophoneId = "mic";
  EXPECT_EQ(choice.ToString(),
            "ScreenRecordingChoice { FramesPerSecond = 30, Quality = Balanced, Microphone = False, SystemSound = False, "
            "MicrophoneId = mic, Folder =  }");
  // Both buffers hold the same four zero bytes, so the pictures differ only in which buffer they
  // point to. Comparing contents would make the last check fail.
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(4, 0);
  EXPECT_EQ((ScreenPicture{bytes, 1, 1}), (ScreenPicture{bytes, 1, 1}));
  EXPECT_NE((ScreenPicture{bytes, 1, 1}), (ScreenPicture{std::make_shared<const std::vector<std::uint8_t>>(4, 0), 1, 1}));
}

}  // namespace
}  // namespace pelmorant
