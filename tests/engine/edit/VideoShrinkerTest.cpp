/*
 * Runs real shrinks of small clips made by ffmpeg, then checks the results through ffprobe or the
 * failure message. The suite makes its sources once in one shared folder, and each test shrinks
 * from there to an output name of its own. Shrink blocks until the asynchronous work has ended, so
 * what the progress callbacks and writer factories gathered is read only afterwards. The factory
 * parameter lets a test swap the encoder for one that overshoots or cannot start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/edit/VideoShrinker.h"
#include "model/core/Cancellation.h"
#include "model/core/ThreadPool.h"
#include "model/edit/VideoShrink.h"
#include "model/time/Clock.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/MediaWriter.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"
#include "support/TurnedClip.h"

namespace pelmorant {
namespace {

// The encodings a shrink asked for, passed on to the real writers at eight times the asked rate:
// an encoder that overshoots its target misses a limit whatever the machine's thread count, as
// libx264's rate control meets a small target on one core and overshoots it on many.
struct OvershootingShrinkWriters {
  std::vector<std::int64_t> BitRates;

  VideoWriterFactory Factory() {
    // The returned factory holds a pointer to this object, so the object must stay in place until
    // the shrink is over.
    return [this](const std::filesystem::path& path, bool hardware, const VideoEncoding& encoding) {
      // Recorded before the multiplication, so tests compare the rate the shrinker asked for, not
      // the one the encoder got.
      BitRates.push_back(encoding.BitRate);
      VideoEncoding overshooting = encoding;
      overshooting.BitRate *= 8;
      return FfmpegVideoWriters()(path, hardware, overshooting);
    };
  }
};

class VideoShrinkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    // Mono at 44.1 kHz, so that stereo at 48 kHz in the output can only come from a conversion.
    testing::MakeMedia(Path("full.mp4"),
                       "-f lavfi -i testsrc2=s=1920x1080:r=15:d=1 -f lavfi "
                       "-i sine=frequency=440:sample_rate=44100:duration=1 -pix_fmt yuv420p -c:v libx264 "
                       "-preset ultrafast -c:a aac -ac 1");
    testing::MakeMedia(Path("quiet.mp4"),
                       "-f lavfi -i testsrc2=s=320x240:r=15:d=1 -pix_fmt yuv420p -c:v libx264 -preset ultrafast");
    // Noise, which takes every bit an encoder is given.
    testing::MakeMedia(Path("noise.mp4"),
                       "-f lavfi -i testsrc2=s=640x480:r=30:d=2 -vf noise=alls=100:allf=t -pix_fmt yuv420p "
                       "-c:v libx264 -preset ultrafast -b:v 8M");
    // The same picture as quiet.mp4, but the .h264 name makes ffmpeg write a bare stream, with no
    // container to state a length.
    testing::MakeMedia(Path("raw.h264"),
                       "-f lavfi -i testsrc2=s=320x240:r=15:d=1 -pix_fmt yuv420p -c:v libx264 -preset ultrafast");
    testing::WriteTurnedClip(Path("turned.mp4"), 270);
    testing::MakeMedia(Path("tone.m4a"), "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a aac");
  }
  static void TearDownTestSuite() { delete folder_; }

  // Usable only between SetUpTestSuite and TearDownTestSuite, as folder_ is null before and
  // dangling after.
  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  static void Shrink(const std::string& source, const std::filesystem::path& output, const ShrinkOptions& options,
                     FractionProgress progress = {}, std::stop_token cancellation = {},
                     VideoWriterFactory writers = FfmpegVideoWriters()) {
    // The work on the pool uses these locals, and SyncWait keeps them alive until it has ended. A
    // failure of the shrink comes out of SyncWait as an exception, which Failure turns into its
    // message.
    ThreadPool pool(1);
    SystemClock clock;
    SyncWait(VideoShrinker::ShrinkAsync(Path(source), output, options, std::move(progress), std::move(cancellation),
                                        pool, clock, std::move(writers)));
  }

  // The message of the shrink's failure.
  static std::string Failure(const std::string& source, const std::filesystem::path& output,
                             const ShrinkOptions& options, VideoWriterFactory writers = FfmpegVideoWriters()) {
    try {
      Shrink(source, output, options, {}, {}, std::move(writers));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no failure";
  }

  static std::string Probe(const std::filesystem::path& path, const std::string& entries) {
    // csv=p=0 drops the section name and leaves the values joined by commas. When no stream
    // matches, nothing is printed, which is how a missing audio track is seen.
    return testing::RunFfprobe(entries + " -of csv=p=0 " + testing::Quote(path));
  }

  static double Seconds(const std::filesystem::path& path) {
    return std::stod(Probe(path, "-select_streams v -show_entries stream=duration"));
  }

  static inline testing::TempFolder* folder_ = nullptr;
};

TEST_F(VideoShrinkerTest, A1080pFileWithSoundComesOutAt720pWithAacStereoAt48kHz) {
  const auto output = Path("full-small.part");
  std::vector<double> progress;
  Shrink("full.mp4", output, ShrinkOptions{ShrinkResolution::P720, ShrinkQuality::Medium, std::nullopt},
         [&](double value) { progress.push_back(value); });
  EXPECT_EQ(Probe(output, "-select_streams v -show_entries stream=codec_name,width,height"), "h264,1280,720\n");
  EXPECT_EQ(Probe(output, "-select_streams a -show_entries stream=codec_name,sample_rate,channels"), "aac,48000,2\n");
  // One picture at 15 per second lasts 1/15 s, so the lengths may differ by one picture at most.
  EXPECT_NEAR(Seconds(output), Seconds(Path("full.mp4")), 1.0 / 15);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(VideoShrinkerTest, AFileWithoutSoundGivesNoAudioStream) {
  const auto output = Path("quiet-small.part");
  Shrink("quiet.mp4", output, ShrinkOptions{ShrinkResolution::Original, ShrinkQuality::Small, std::nullopt});
  EXPECT_EQ(Probe(output, "-select_streams v -show_entries stream=width,height"), "320,240\n");
  EXPECT_EQ(Probe(output, "-select_streams a -show_entries stream=codec_name"), "");
}

TEST_F(VideoShrinkerTest, TheDisplayRotationIsKept) {
  const auto output = Path("turned-small.part");
  Shrink("turned.mp4", output, ShrinkOptions{ShrinkResolution::P480, ShrinkQuality::Small, std::nullopt});
  // ffprobe names the turn counter-clockwise, and follows the stream with its side data.
  EXPECT_EQ(Probe(output, "-select_streams v -show_entries stream=width,height").rfind("160,120,\n", 0), 0u);
  // The size above is still wide, 160x120, so the turn stays a tag on the stream. Turning the
  // pixels themselves would have given 120x160.
  EXPECT_EQ(Probe(output, "-select_streams v -show_entries stream_side_data=rotation").rfind("90\n", 0), 0u);
}

TEST_F(VideoShrinkerTest, AMissedLimitIsEncodedOnceMoreAtTheRetryRate) {
  const auto output = Path("noise-small.part");
  // 0.05 MB is about 400,000 bits, or some 200 kbit/s over the two-second clip. Eight times that
  // is near 1.6 Mbit/s, which the noise uses up, so the first run misses the limit.
  const ShrinkOptions options{ShrinkResolution::Original, ShrinkQuality::Medium, 0.05};
  OvershootingShrinkWriters writers;
  std::vector<double> progress;
  Shrink(
      "noise.mp4", output, options, [&](double value) { progress.push_back(value); }, {}, writers.Factory());
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
  // Must stop here on a mismatch, as the checks below index both entries.
  ASSERT_EQ(writers.BitRates.size(), 2u);
  // The first run is planned over the container's length.
  const double seconds = std::stod(Probe(Path("noise.mp4"), "-show_entries format=duration"));
  // The length is given in 100 ns ticks, hence 1e7 per second: 2.0 s becomes 20,000,000.
  EXPECT_EQ(writers.BitRates[0], VideoShrink::FitBitrate(0.05, TimeSpan(std::llround(seconds * 1e7)), false));
  EXPECT_GE(writers.BitRates[1], VideoShrink::kLeastBitrate);
  EXPECT_LT(writers.BitRates[1], writers.BitRates[0]);
  // Each run reports from 0 to 1.
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 0.0), 2);
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0), 2);
  // The second run still exceeds the limit, yet Shrink returned normally and the file is kept. The
  // miss is told by this text, not by an exception.
  EXPECT_EQ(VideoShrink::Missed(bytes, options),
            " It could not fit under 0.05 MB at the original size: it came out at " + VideoShrink::Mb(bytes) + ".");
}

TEST_F(VideoShrinkerTest, UnreadableSourcesAreRefusedBeforeAnyFile) {
  const auto output = Path("refused.part");
  // Fitting under a size spreads it over the length, and a bare H.264 stream states none.
  EXPECT_EQ(Failure("raw.h264", output, ShrinkOptions{ShrinkResolution::P480, ShrinkQuality::Small, 1.0}),
            "the length of raw.h264 cannot be read, so it cannot be fitted under a size; choose a Quality instead");
  EXPECT_EQ(Failure("tone.m4a", output, ShrinkOptions{}), "tone.m4a has no video Pelmorant can read");
  EXPECT_FALSE(std::filesystem::exists(output));
  // Without a limit the raw stream shrinks by its pictures' own times.
  Shrink("raw.h264", output, ShrinkOptions{ShrinkResolution::Original, ShrinkQuality::Small, std::nullopt});
  // 15 pictures a second for one second; -count_frames decodes the stream to count them.
  EXPECT_EQ(Probe(output, "-select_streams v -count_frames -show_entries stream=nb_read_frames"), "15\n");
}

TEST_F(VideoShrinkerTest, AWriterThatCannotStartFailsWithTheReasonAndLeavesNoFile) {
  const auto output = Path("no-encoder.part");
  // The message shows only a short reason in brackets; the failed call's name and the text thrown
  // here do not appear in it.
  const VideoWriterFactory missing = [](const std::filesystem::path&, bool,
                                        const VideoEncoding&) -> std::unique_ptr<IVideoFileWriter> {
    throw PlatformError("avcodec_find_encoder_by_name", -1, "Encoder not found");
  };
  EXPECT_EQ(Failure("quiet.mp4", output, ShrinkOptions{}, missing), "the video cannot be shrunk (CodecNotFound)");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(VideoShrinkerTest, CancellingLeavesNoFile) {
  const auto output = Path("cancelled.part");
  std::stop_source stop;
  EXPECT_THROW(Shrink(
                   "full.mp4", output, ShrinkOptions{ShrinkResolution::P480, ShrinkQuality::Small, std::nullopt},
                   [&](double value) {
                     // The stop is requested from inside the progress callback, once a value above
                     // 0 shows that work is under way, so the cancel comes during the shrink and
                     // not before it.
                     if (value > 0) stop.request_stop();
                   },
                   stop.get_token()),
               OperationCanceled);
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace pelmorant
