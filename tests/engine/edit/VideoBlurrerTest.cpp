/*
 * Checks blurring a fixed area of a video by running it on generated clips and decoding the
 * results. Source and output pictures are compared inside and outside the area, and picture times,
 * colour tags and streams are read with ffprobe. Other tests cover refused sources, failing
 * encoders, cancelling and progress, including that no output or temporary file stays behind. Blur
 * wraps the asynchronous call for all of them, and Failure turns its exception into text. Writers
 * can be swapped through a factory, which lets both encoder attempts fail on demand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/edit/VideoBlurrer.h"
#include "model/core/Cancellation.h"
#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/MediaReader.h"
#include "platform/ffmpeg/MediaWriter.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"
#include "support/TurnedClip.h"

namespace pelmorant {
namespace {

// Covers x 100 to 219 and y 60 to 159. On the clips of 160x120 it reaches past the right and
// bottom edges, and those have to come out with all their pictures too.
constexpr PixelRect kBlurTestArea{100, 60, 120, 100};

// Every decoded picture of a file at its own size.
std::vector<std::vector<std::uint8_t>> BlurTestPictures(const std::filesystem::path& path, int width, int height) {
  // Pictures come as NV12, whose luma plane is first, so the first width x height bytes are the
  // brightness values that LumaDifference compares.
  MediaReader reader(path, width, height);
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<std::uint8_t> picture(reader.FrameBytes());
  while (reader.ReadNv12(picture)) pictures.push_back(picture);
  return pictures;
}

// The mean absolute difference of two pictures' luma inside or outside `area` (width 320).
double LumaDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height,
                      const PixelRect& area, bool inside) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Half-open on both axes: x = 100 is inside the area, x = 220 is not.
      const bool in = x >= area.X && x < area.X + area.Width && y >= area.Y && y < area.Y + area.Height;
      // The blur reads a little past its area; keep clear of the edge on both sides.
      const bool nearEdge =
          x >= area.X - 24 && x < area.X + area.Width + 24 && y >= area.Y - 24 && y < area.Y + area.Height + 24 &&
          !(x >= area.X + 8 && x < area.X + area.Width - 8 && y >= area.Y + 8 && y < area.Y + area.Height - 8);
      // For the test area this leaves x 108 to 211 and y 68 to 151 as inside. Outside begins left
      // of x 76, from x 244, above y 36 and from y 184; the ring between counts for neither.
      if (in != inside || nearEdge) continue;
      const std::size_t at = std::size_t(y) * width + x;
      sum += std::abs(int(a[at]) - int(b[at]));
      ++count;
    }
  }
  // Needs at least one pixel counted: an area no more than 16 wide or high has no inside left once
  // 8 are taken off each edge.
  return sum / count;
}

// The presentation times of a file's video pictures, in seconds.
std::vector<double> BlurTestTimes(const std::filesystem::path& path) {
  std::istringstream lines(
      testing::RunFfprobe("-select_streams v -show_entries frame=pts_time -of csv=p=0 " + testing::Quote(path)));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);) {
    // ffprobe writes one picture to a line; blank lines are skipped because stod throws on them.
    if (!line.empty()) times.push_back(std::stod(line));
  }
  return times;
}

// A writer factory whose attempts fail with a PlatformError naming the attempt.
VideoWriterFactory FailingBlurWriters() {
  return [](const std::filesystem::path&, bool hardware, const VideoEncoding&) -> std::unique_ptr<IVideoFileWriter> {
    // Throws before any writer exists, so the attempt itself creates no file.
    throw PlatformError(hardware ? "hardware open" : "software open", -5, hardware ? "no device" : "no encoder");
  };
}

class VideoBlurrerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    // Fine detail everywhere, BT.601 tagged, with sound.
    testing::MakeMedia(Path("detail.mp4"),
                       "-f lavfi -i testsrc2=s=320x240:r=10:d=1 -f lavfi -i sine=duration=1 -pix_fmt yuv420p "
                       "-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv "
                       "-c:v libx264 -preset ultrafast -qp 10 -c:a aac");
    // Pictures 0.1 s apart, then 0.3 s apart.
    testing::MakeMedia(Path("variable.mp4"),
                       "-f lavfi -i testsrc2=s=160x120:r=10:d=1 -vf \"setpts='if(lt(N,5),N,5+(N-5)*3)/(10*TB)'\" "
                       "-fps_mode vfr -pix_fmt yuv420p -c:v libx264 -preset ultrafast");
    // An odd width needs a format without halved colour planes, hence yuv444p and a codec that
    // stores it.
    testing::MakeMedia(Path("odd.mkv"),
                       "-f lavfi -i color=c=gray:s=64x64:r=10:d=0.1 -vf scale=1921:1080,format=yuv444p -c:v ffv1");
    testing::WriteTurnedClip(Path("turned.mp4"), 90);
    // A bare H.264 stream has no container around it, so it states no length.
    testing::MakeMedia(Path("raw.h264"),
                       "-f lavfi -i testsrc2=s=160x120:r=10:d=0.5 -pix_fmt yuv420p -c:v libx264 -preset ultrafast");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  static void Blur(const std::string& source, const std::filesystem::path& output, FractionProgress progress = {},
                   std::stop_token cancellation = {}, VideoWriterFactory writers = FfmpegVideoWriters()) {
    // The pool and clock are local, which holds because SyncWait returns only when the blur has
    // ended.
    ThreadPool pool(1);
    SystemClock clock;
    SyncWait(VideoBlurrer::BlurAsync(Path(source), output, kBlurTestArea, std::move(progress), std::move(cancellation),
                                     pool, clock, std::move(writers)));
  }

  static std::string Failure(const std::string& source, const std::filesystem::path& output,
                             VideoWriterFactory writers = FfmpegVideoWriters()) {
    try {
      Blur(source, output, {}, {}, std::move(writers));
    } catch (const std::exception& error) {
      return error.what();
    }
    // A blur that succeeds gives this text, which matches no expected message, so the caller's
    // comparison fails.
    return "no failure";
  }

  static std::string Probe(const std::filesystem::path& path, const std::string& entries) {
    return testing::RunFfprobe(entries + " -of csv=p=0 " + testing::Quote(path));
  }

  static inline testing::TempFolder* folder_ = nullptr;
};

TEST_F(VideoBlurrerTest, TheAreaIsBlurredAndTheRestKeptWithTheColourTagsAndWithoutSound) {
  const auto output = Path("detail-blurred.part");
  std::vector<double> progress;
  Blur("detail.mp4", output, [&](double value) { progress.push_back(value); });
  const auto source = BlurTestPictures(Path("detail.mp4"), 320, 240);
  const auto blurred = BlurTestPictures(output, 320, 240);
  ASSERT_EQ(blurred.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    // Outside the area only the loss of encoding again is allowed, under 3 levels on average.
    // Inside, the blur must change the detail by more than 8.
    EXPECT_LT(LumaDifference(source[i], blurred[i], 320, 240, kBlurTestArea, false), 3.0) << "picture " << i;
    EXPECT_GT(LumaDifference(source[i], blurred[i], 320, 240, kBlurTestArea, true), 8.0) << "picture " << i;
  }
  // ffprobe prints the fields in its own order, not in the order asked for, so the range comes
  // first.
  EXPECT_EQ(
      Probe(output, "-select_streams v -show_entries stream=color_space,color_range,color_primaries,color_transfer"),
      "tv,smpte170m,smpte170m,smpte170m\n");
  // Empty output means there is no sound stream, although the source has one.
  EXPECT_EQ(Probe(output, "-select_streams a -show_entries stream=codec_name"), "");
  // Without a VAAPI device the software attempt wrote the file, and its temporary name is gone.
  EXPECT_FALSE(std::filesystem::exists(Path("detail-blurred.part.software")));
  // Progress: whole percents below 100 at most once each, rising, then 1.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.back(), 1.0);
  // Stops short of the last entry, the final 1, which is checked above.
  for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
    EXPECT_GT(int(progress[i] * 100), int(progress[i - 1] * 100));
    EXPECT_LT(progress[i], 1.0);
  }
}

TEST_F(VideoBlurrerTest, PictureTimesOfAVariableRateSourceAreKept) {
  const auto output = Path("variable-blurred.part");
  Blur("variable.mp4", output);
  // Encoding at a fixed 10 pictures a second would put picture 6 at 0.6 s instead of 0.8 s, far
  // beyond the 2 ms allowed below.
  const std::vector<double> expected = BlurTestTimes(Path("variable.mp4"));
  const std::vector<double> written = BlurTestTimes(output);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(written[i], expected[i], 0.002) << "picture " << i;
}

TEST_F(VideoBlurrerTest, OddSidesAndTurnedVideosAreRefusedBeforeAnyFile) {
  const auto output = Path("refused.part");
  EXPECT_EQ(Failure("odd.mkv", output), "odd.mkv is 1921x1080: Blur area needs a video with even sides.");
  EXPECT_EQ(Failure("turned.mp4", output),
            "turned.mp4 is stored turned by 90 degrees, which Blur area cannot handle yet.");
  // Only the beginning is compared, up to where the error code starts.
  EXPECT_EQ(Failure("missing.mp4", output).rfind("FFmpeg cannot open missing.mp4 as a video: 0x", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(VideoBlurrerTest, BothAttemptsFailingGiveTheCombinedMessage) {
  const auto output = Path("both.part");
  // The software error leads and the hardware one follows in brackets, so neither cause is lost.
  EXPECT_EQ(Failure("raw.h264", output, FailingBlurWriters()),
            "software open failed: no encoder (with the hardware encoder: hardware open failed: no device)");
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(std::filesystem::exists(Path("both.part.software")));
}

TEST_F(VideoBlurrerTest, CancellingBetweenPicturesLeavesNeitherFile) {
  const auto output = Path("cancelled.part");
  std::stop_source stop;
  // The first progress report asks for the stop, so it arrives once the blur is under way rather
  // than before it begins.
  EXPECT_THROW(Blur(
                   "detail.mp4", output, [&](double) { stop.request_stop(); }, stop.get_token()),
               OperationCanceled);
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(std::filesystem::exists(Path("cancelled.part.software")));
}

TEST_F(VideoBlurrerTest, ASourceWithoutALengthReportsZeroThenOne) {
  const auto output = Path("raw-blurred.part");
  std::vector<double> progress;
  Blur("raw.h264", output, [&](double value) { progress.push_back(value); });
  // With no length there is nothing to take a percentage of, so only the start and the end are
  // reported.
  EXPECT_EQ(progress, (std::vector<double>{0.0, 1.0}));
  // Counts by decoding the output: 0.5 s at 10 pictures a second makes 5.
  EXPECT_EQ(Probe(output, "-select_streams v -count_frames -show_entries stream=nb_read_frames"), "5\n");
}

}  // namespace
}  // namespace pelmorant
