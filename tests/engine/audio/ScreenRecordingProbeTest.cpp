/*
 * Runs ScreenRecordingProbe over small media files and checks its two ways of reading sound: one
 * level per time window, or blocks of samples handed to a callback. Trouble with a file comes back
 * as error text in the result, while a bad argument, a stop and an exception from the callback are
 * thrown. The files are made once and shared by the suite, so a test must not change them.
 */
#include "engine/audio/ScreenRecordingProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "support/Files.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using namespace std::chrono_literals;
using testing::MakeMedia;
using testing::TempFolder;

// At 48 kHz one such window spans 480 frames.
constexpr TimeSpan kTenMilliseconds = std::chrono::duration_cast<TimeSpan>(10ms);

class ScreenRecordingProbeTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test but calls this once before the first,
  // hence the static folder pointer that TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=";
    MakeMedia(Path("silent.mp4"), "-f lavfi -i color=c=black:s=64x64:r=10:d=1 -c:v libx264");
    // The offset applies only to the input after it, the tone, which therefore sounds from 0.5 s
    // to 1.5 s under a picture of 2 s.
    MakeMedia(Path("late.mkv"), "-f lavfi -i color=c=black:s=64x64:r=10:d=2 -itsoffset 0.5 " + tone +
                                    "1 -c:v libx264 -c:a pcm_s16le");
    // 1.005 s at 48 kHz is 48,240 frames, or 100.5 windows of 10 ms, so the last window is half
    // full.
    MakeMedia(Path("short.wav"), tone + "1.005 -ac 2 -c:a pcm_s16le");
    MakeMedia(Path("mono44.m4a"), "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a aac");
    testing::WriteText(Path("text.mp4"), "This is no media at all.\n");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  static TempFolder* folder_;
};

TempFolder* ScreenRecordingProbeTest::folder_ = nullptr;

TEST_F(ScreenRecordingProbeTest, FilesWithoutSoundAreRefusedByName) {
  const struct {
    const char* file;
    std::string error;
  } cases[] = {
      {"silent.mp4", "silent.mp4 has no audio track."},
      {"text.mp4", "FFmpeg cannot open text.mp4: 0xBEBBB1B7 Invalid data found when processing input"},
      {"absent.mp4", "FFmpeg cannot open absent.mp4: 0xFFFFFFFE No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ScreenRecordingProbe::SoundLevels(Path(c.file), kTenMilliseconds).Error(), c.error);
    int calls = 0;
    // A refused file must never reach the callback, and its first sample time stays 0.
    const auto reading = ScreenRecordingProbe::ReadAudio(Path(c.file), [&](auto) { ++calls; });
    EXPECT_EQ(reading.Error, c.error);
    EXPECT_EQ(reading.FirstSampleTime, 0);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(ScreenRecordingProbeTest, SoundStartingLateGivesLeadingSilentWindows) {
  const auto levels = ScreenRecordingProbe::SoundLevels(Path("late.mkv"), kTenMilliseconds);
  ASSERT_TRUE(levels.Ok()) << levels.Error().value_or("");
  // The sound ends at 1.5 s, which makes 150 windows of 10 ms; the picture running on to 2 s adds
  // none.
  ASSERT_EQ(levels.Value().size(), 150u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(levels.Value()[i], 0.0f) << i;
  // A full-scale sine's RMS is 1/sqrt(2); lavfi's sine is at 1/8 of full scale, and the mono
  // sound reaches both channels at that level.
  for (std::size_t i = 50; i < 150; ++i) EXPECT_NEAR(levels.Value()[i], 0.125 / std::sqrt(2.0), 0.01) << i;
  const auto reading = ScreenRecordingProbe::ReadAudio(Path("late.mkv"), [](auto) {});
  // Times count in units of 100 ns, so the offset of 0.5 s is 5,000,000.
  EXPECT_EQ(reading.FirstSampleTime, 5'000'000);
}

TEST_F(ScreenRecordingProbeTest, APartlyFilledLastWindowGivesOneMoreLevel) {
  const auto levels = ScreenRecordingProbe::SoundLevels(Path("short.wav"), kTenMilliseconds);
  ASSERT_TRUE(levels.Ok()) << levels.Error().value_or("");
  EXPECT_EQ(levels.Value().size(), 101u);
}

TEST_F(ScreenRecordingProbeTest, SoundIsHandedOverAsStereoAt48kHz) {
  // Counts the values of both channels, so the number of frames is half of it.
  std::int64_t samples = 0;
  bool channelsAgree = true;
  const auto reading = ScreenRecordingProbe::ReadAudio(Path("mono44.m4a"), [&](std::span<const std::int16_t> block) {
    // A block must hold whole left and right pairs, or the loop would read past its end at i + 1.
    // A failed ASSERT leaves only this lambda, not the test.
    ASSERT_EQ(block.size() % 2, 0u);
    for (std::size_t i = 0; i < block.size(); i += 2) channelsAgree = channelsAgree && block[i] == block[i + 1];
    samples += static_cast<std::int64_t>(block.size());
  });
  ASSERT_FALSE(reading.Error) << *reading.Error;
  EXPECT_TRUE(channelsAgree);
  // One second of sound at 44.1 kHz (give or take the encoder's padding) becomes about 48,000 frames.
  EXPECT_NEAR(static_cast<double>(samples / 2), 48'000.0, 2'048.0);
}

TEST_F(ScreenRecordingProbeTest, ANegativeWindowIsAnArgumentError) {
  EXPECT_THROW(ScreenRecordingProbe::SoundLevels(Path("short.wav"), TimeSpan(-1)), std::invalid_argument);
}

TEST_F(ScreenRecordingProbeTest, AStopEndsTheReadingBeforeTheNextBuffer) {
  std::stop_source stop;
  int calls = 0;
  EXPECT_THROW(ScreenRecordingProbe::ReadAudio(
                   Path("short.wav"),
                   [&](auto) {
                     ++calls;
                     // The stop is requested during the first block, so a single call shows that
                     // the token is looked at again before a second block is handed over.
                     stop.request_stop();
                   },
                   stop.get_token()),
               OperationCanceled);
  EXPECT_EQ(calls, 1);
  // The token is already stopped here, so this reading is cancelled too.
  EXPECT_THROW(ScreenRecordingProbe::SoundLevels(Path("short.wav"), kTenMilliseconds, stop.get_token()),
               OperationCanceled);
}

TEST_F(ScreenRecordingProbeTest, AHandlerFailureReachesTheCaller) {
  // The exception keeps its own type on the way out and is not turned into the error text of the
  // result.
  EXPECT_THROW(ScreenRecordingProbe::ReadAudio(Path("short.wav"), [](auto) { throw std::logic_error("handler"); }),
               std::logic_error);
}

}  // namespace
}  // namespace pelmorant
