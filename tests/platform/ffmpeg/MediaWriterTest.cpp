#include "platform/ffmpeg/MediaWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::Quote;
using testing::RunFfprobe;
using testing::TempFolder;

constexpr std::int64_t kWriterTestPeriod = 10'000'000 / 30;
constexpr std::int64_t kWriterTestBlock = 100'000;  // 10 ms of sound

VideoEncoding ScreenEncoding(bool sound) {
  return VideoEncoding{.Width = 64,
                       .Height = 48,
                       .FrameRate = 30,
                       .BitRate = 400'000,
                       .TickTimes = true,
                       .Fragmented = true,
                       .PeakConstrained = true,
                       .Bt709 = true,
                       .Sound = sound};
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A second of grey frames at 100-ns times, with sound in 10 ms blocks that leave a gap of
// 200 ms: the file holds both streams in fragments, tagged BT.709 limited range, and the sound
// runs as long as the blocks' placed times say.
TEST(MediaWriterTest, WritesFragmentedBt709VideoWithSoundAtTickTimes) {
  TempFolder folder;
  const auto path = folder / "screen.mp4";
  {
    MediaWriter writer(path, VideoEncoderKind::Software, ScreenEncoding(true));
    EXPECT_EQ(writer.RateControl(), "rate control mode 1, mean 400000, max 400000");
    const std::vector<std::uint8_t> grey(64 * 48 * 3 / 2, 128);
    for (int frame = 0; frame < 30; ++frame) writer.WriteAt(grey, frame * kWriterTestPeriod, kWriterTestPeriod);
    const std::vector<std::int16_t> block(2 * 480, 1000);
    for (int b = 0; b < 100; ++b) {
      if (b >= 40 && b < 60) continue;
      writer.WriteSound(block, b * kWriterTestBlock);
    }
    writer.Finish();
  }
  const std::string video = RunFfprobe(
      "-select_streams v -count_frames -show_entries "
      "stream=codec_name,color_space,color_range,color_primaries,color_transfer,nb_read_frames -of csv=p=0 " +
      Quote(path));
  EXPECT_EQ(video, "h264,tv,bt709,bt709,bt709,30\n");
  const std::string sound = RunFfprobe(
      "-select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + Quote(path));
  EXPECT_EQ(sound, "aac,48000,2\n");
  const double videoEnd = std::stod(RunFfprobe("-select_streams v -show_entries stream=duration -of csv=p=0 " + Quote(path)));
  EXPECT_NEAR(videoEnd, 1.0, 0.001);
  const double soundEnd = std::stod(RunFfprobe("-select_streams a -show_entries stream=duration -of csv=p=0 " + Quote(path)));
  EXPECT_NEAR(soundEnd, 1.0, 1024.0 / 48000);
  EXPECT_NE(FileText(path).find("moof"), std::string::npos);
}

TEST(MediaWriterTest, WithoutSoundTheFileHasOneStream) {
  TempFolder folder;
  const auto path = folder / "silent.mp4";
  {
    MediaWriter writer(path, VideoEncoderKind::Software, ScreenEncoding(false));
    const std::vector<std::uint8_t> black(64 * 48 * 3 / 2, 16);
    for (int frame = 0; frame < 3; ++frame) writer.WriteAt(black, frame * kWriterTestPeriod, kWriterTestPeriod);
    EXPECT_THROW(writer.WriteSound(std::vector<std::int16_t>(960), 0), std::logic_error);
    writer.Finish();
  }
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name -of csv=p=0 " + Quote(path)), "h264\n");
}

}  // namespace
}  // namespace pelmorant
