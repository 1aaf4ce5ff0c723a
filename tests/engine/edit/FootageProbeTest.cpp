/*
 * Checks what the engine tells about a media file before it is used: its length, picture size and
 * sound, or the reason it is refused, and the thumbnail it makes. A set of small files is
 * generated once for the suite, each standing for one kind of input, and tables hold the expected
 * answers. The mapping from read errors to refusals is tested on bare error codes. The calls that
 * run on a thread pool are tried beside the direct ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "engine/edit/EditEngine.h"
#include "model/core/ThreadPool.h"
#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/MediaFacts.h"
#include "platform/picture/PictureCodec.h"
#include "support/Files.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

constexpr const char* kFootageNotPlayable = "it is not a video or sound file Pelmorant can play";

// Counts ticks of 100 ns, 1e7 to the second, so 0.5 s is 5,000,000; the cast drops any fraction of
// a tick.
TimeSpan FootageSeconds(double seconds) { return TimeSpan(static_cast<TimeSpan::rep>(seconds * 1e7)); }

class FootageProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    const std::string sine = "-f lavfi -i sine=sample_rate=48000:duration=2 ";
    const std::string picture = "-f lavfi -i color=c=gray:s=64x48:r=30:d=3 ";
    testing::MakeMedia(Path("sound.wav"), sine + "-c:a pcm_s16le");
    testing::MakeMedia(Path("cover.png"), "-f lavfi -i color=c=red:s=32x32 -frames:v 1");
    // The cover is stored as a video stream marked as an attached picture. The probe has to see
    // past it and report a sound file with no picture size.
    testing::MakeMedia(Path("covered.mp3"), sine + "-i " + testing::Quote(Path("cover.png")) +
                                                " -map 0 -map 1 -c:a libmp3lame -c:v png -disposition:v attached_pic"
                                                " -id3v2_version 3");
    testing::MakeMedia(Path("talk.mp4"), picture + sine + "-c:v libx264 -c:a aac");
    testing::MakeMedia(Path("silent.mp4"), picture + "-c:v libx264");
    // A length of 0 writes a WAV file that has a sound stream but no samples.
    testing::MakeMedia(Path("empty.wav"), "-f lavfi -i sine=sample_rate=48000 -t 0 -c:a pcm_s16le");
    // Written in fragments of half a second with an index that is empty at the start, so the
    // length has to be found although the opening header does not hold it.
    testing::MakeMedia(Path("recording.mp4"), picture + "-f lavfi -i sine=sample_rate=48000:duration=3 " +
                                                  "-c:v libx264 -c:a aac -movflags frag_keyframe+empty_moov+"
                                                  "default_base_moof -frag_duration 500000");
    // Copies the finished silent clip without encoding it again and adds a turn, so it must run
    // after that clip is made. The pictures stay stored as 64x48, but the probe has to give the
    // size as shown, 48x64.
    testing::RunFfmpeg("-i " + testing::Quote(Path("silent.mp4")) + " -c copy -metadata:s:v:0 rotate=90 " +
                       testing::Quote(Path("phone.mp4")));
    // Plain text under a video's name: the content decides, not the extension.
    testing::WriteText(Path("notes.mp4"), "These are notes, not a video.\n");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  static testing::TempFolder* folder_;
};

testing::TempFolder* FootageProbeTest::folder_ = nullptr;

TEST_F(FootageProbeTest, TellsWhatEachFileIs) {
  const std::string invalid = FfmpegDescription(AVERROR_INVALIDDATA);
  const std::string noStream = FfmpegDescription(AVERROR_STREAM_NOT_FOUND);
  // A refused file has every fact at zero. The refusal is the sentence for the user, and the
  // detail holds the more technical cause where there is one; a file that is absent has none.
  const struct {
    const char* file;
    double length;  // seconds, checked to 0.1 s
    std::int32_t width;
    std::int32_t height;
    bool hasSound;
    std::optional<std::string> refusal;
    std::optional<std::string> detail;
  } cases[] = {
      {"absent.mp4", 0, 0, 0, false, "the file is not there", std::nullopt},
      {"notes.mp4", 0, 0, 0, false, kFootageNotPlayable, invalid},
      {"sound.wav", 2, 0, 0, true, std::nullopt, std::nullopt},
      {"covered.mp3", 2, 0, 0, true, std::nullopt, std::nullopt},
      {"talk.mp4", 3, 64, 48, true, std::nullopt, std::nullopt},
      {"silent.mp4", 3, 64, 48, false, std::nullopt, std::nullopt},
      {"cover.png", 0, 0, 0, false, kFootageNotPlayable, noStream},
      {"empty.wav", 0, 0, 0, false, kFootageNotPlayable, "no length"},
      {"recording.mp4", 3, 64, 48, true, std::nullopt, std::nullopt},
      {"phone.mp4", 3, 48, 64, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const FootageProbe probe = EditEngine::Probe(Path(c.file));
    EXPECT_NEAR(std::chrono::duration<double>(probe.Length).count(), c.length, 0.1);
    EXPECT_EQ(probe.Width, c.width);
    EXPECT_EQ(probe.Height, c.height);
    EXPECT_EQ(probe.HasSound, c.hasSound);
    EXPECT_EQ(probe.Refusal, c.refusal);
    EXPECT_EQ(probe.Detail, c.detail);
  }
  ThreadPool pool(1);
  // The pool version must give the same answer as the direct call, field for field.
  EXPECT_EQ(SyncWait(EditEngine::ProbeAsync(Path("talk.mp4"), pool)), EditEngine::Probe(Path("talk.mp4")));
}

TEST_F(FootageProbeTest, AFolderOrAPipeCannotBeOpened) {
  std::filesystem::create_directory(Path("folder.mp4"));
  // A pipe that nobody writes to: a plain open for reading would block on it.
  ASSERT_EQ(::mkfifo(Path("pipe.mp4").c_str(), 0600), 0);
  const struct {
    const char* file;
    const char* refusal;
  } cases[] = {{"folder.mp4", "it cannot be opened (Is a directory)"},
               {"pipe.mp4", "it cannot be opened (it is not a regular file)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const FootageProbe probe = EditEngine::Probe(Path(c.file));
    EXPECT_EQ(probe.Refusal, c.refusal);
    // The refusal already names the cause in brackets, so no detail is added.
    EXPECT_EQ(probe.Detail, std::nullopt);
    // Readers refuse it too, rather than wait for a writer that never comes.
    EXPECT_THROW(EditEngine::Thumbnail(Path(c.file), FootageSeconds(1), 16, 16), MediaOpenError);
    EXPECT_THROW(ReadMediaFacts(Path(c.file)), MediaOpenError);
  }
}

// Tests run as root, which reads every file: the mapping is checked on the codes themselves.
TEST(FootageRefusalTest, MapsReadErrorsToRefusals) {
  // The order of the codes does not matter, their rank does: a denied permission wins over a
  // missing decoder, and that wins over invalid data. Codes with no sentence of their own, such as
  // EIO, get the general one.
  const struct {
    std::vector<int> codes;
    const char* refusal;
  } cases[] = {
      {{AVERROR(EACCES)}, "Pelmorant is not allowed to read it"},
      {{AVERROR(EPERM)}, "Pelmorant is not allowed to read it"},
      {{AVERROR_DECODER_NOT_FOUND, AVERROR(EACCES)}, "Pelmorant is not allowed to read it"},
      {{AVERROR_DECODER_NOT_FOUND}, "its format needs a codec this PC does not have"},
      {{AVERROR_INVALIDDATA, AVERROR_DECODER_NOT_FOUND}, "its format needs a codec this PC does not have"},
      {{AVERROR_INVALIDDATA}, kFootageNotPlayable},
      {{AVERROR_STREAM_NOT_FOUND}, kFootageNotPlayable},
      {{AVERROR(EIO)}, kFootageNotPlayable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codes.front());
    EXPECT_EQ(EditEngine::RefusalFor(c.codes), c.refusal);
  }
}

TEST_F(FootageProbeTest, ThumbnailIsTheExactFrameAtTheSize) {
  testing::MakeNumberedClip(Path("numbered.mp4"), 60);
  // A numbered frame is one flat grey of 2n x 255 / 219; JPEG's chroma rounding tints it slightly.
  const auto frameAt = [](const StillPicture& picture, std::size_t offset) {
    // Averages the three colour channels to even out the tint before turning grey into a frame
    // number.
    const double grey = (picture.Bgra[offset] + picture.Bgra[offset + 1] + picture.Bgra[offset + 2]) / 3.0;
    return int(std::lround(grey * 219.0 / 255.0 / 2.0));
  };
  const struct {
    double at;
    int frame;
    std::int32_t width;
    std::int32_t height;
  } cases[] = {{1.0, 30, 160, 90}, {0.5, 15, 33, 17}, {9.0, 59, 160, 90}, {0.0, 0, 8, 8}};
  ThreadPool pool(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const std::vector<std::uint8_t> jpeg =
        SyncWait(EditEngine::ThumbnailAsync(Path("numbered.mp4"), FootageSeconds(c.at), c.width, c.height, pool));
    const StillPicture picture = PictureCodec::DecodeStillBytes(jpeg, "thumbnail.jpg");
    ASSERT_EQ(picture.Width, c.width);
    ASSERT_EQ(picture.Height, c.height);
    // Byte offset of the middle pixel: for 33x17 that is (8 x 33 + 16) x 4 = 1120.
    const std::size_t centre = (std::size_t(c.height / 2) * std::size_t(c.width) + std::size_t(c.width / 2)) * 4;
    EXPECT_EQ(frameAt(picture, centre), c.frame);
    // The first pixel must show the same frame as the middle, since a numbered frame is one flat
    // grey.
    EXPECT_EQ(frameAt(picture, 0), c.frame);
  }
  EXPECT_ANY_THROW(EditEngine::Thumbnail(Path("notes.mp4"), FootageSeconds(1), 16, 16));
}

}  // namespace
}  // namespace pelmorant
