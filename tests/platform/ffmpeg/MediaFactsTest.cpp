#include "platform/ffmpeg/MediaFacts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ffmpeg/DecodedStream.h"
#include "support/Files.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kMediaFactsSecond = 10'000'000;

TEST(MediaFactsTest, ReadsDurationSizeRateRotationStartAndStreams) {
  testing::TempFolder folder;
  const std::string picture = "-f lavfi -i color=c=gray:s=64x48:r=10:d=2 ";
  const std::string tone = "-f lavfi -i sine=sample_rate=48000:duration=2 ";
  testing::MakeMedia(folder / "plain.mp4", picture + "-c:v libx264");
  testing::MakeMedia(folder / "sound.mkv", picture + tone + "-c:v libx264 -c:a pcm_s16le");
  // FFmpeg turns a picture tagged "rotate=90" a quarter counter-clockwise for display.
  testing::RunFfmpeg("-i " + testing::Quote(folder / "plain.mp4") + " -c copy -metadata:s:v:0 rotate=90 " +
                     testing::Quote(folder / "turned.mp4"));
  testing::MakeMedia(folder / "late.ts", picture + "-c:v libx264");
  testing::MakeMedia(folder / "tone.wav", tone + "-c:a pcm_s16le");
  const struct {
    const char* file;
    bool video;
    std::int32_t rotation;
    bool audio;
    double start;
  } cases[] = {
      {"plain.mp4", true, 0, false, 0}, {"sound.mkv", true, 0, true, 0}, {"turned.mp4", true, 270, false, 0},
      {"late.ts", true, 0, false, 1.4}, {"tone.wav", false, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const MediaFacts facts = ReadMediaFacts(folder / c.file);
    EXPECT_NEAR(double(facts.Duration) / kMediaFactsSecond, 2.0, 0.11);
    EXPECT_FALSE(facts.DurationIsEstimate);
    // A transport stream starts 1.4 s in, and later by the encoder's reordering delay.
    EXPECT_NEAR(double(facts.StartTime) / kMediaFactsSecond, c.start, 0.21);
    EXPECT_EQ(facts.HasVideo, c.video);
    EXPECT_EQ(facts.HasAudio, c.audio);
    EXPECT_EQ(facts.Rotation, c.rotation);
    if (c.video) {
      EXPECT_EQ(facts.Width, 64);
      EXPECT_EQ(facts.Height, 48);
      EXPECT_EQ(facts.FrameRateNumerator * 1, facts.FrameRateDenominator * 10);
    }
  }
}

TEST(MediaFactsTest, MissingAndUnreadableFilesAreRefused) {
  testing::TempFolder folder;
  testing::WriteText(folder / "text.mp4", "This is no media at all.\n");
  for (const char* file : {"text.mp4", "absent.mp4"}) {
    SCOPED_TRACE(file);
    EXPECT_THROW(ReadMediaFacts(folder / file), MediaOpenError);
  }
}

}  // namespace
}  // namespace pelmorant
