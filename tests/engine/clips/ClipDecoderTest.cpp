/*
 * Decodes generated clips and checks that pictures come out as 1080p NV12 frames in order, that
 * unusable files are reported as results in words, and that wrong calls throw. The numbered clips
 * carry their frame index in the picture, and NumberOf reads it back, so a lost, repeated or stale
 * frame shows up as a wrong number. Plane copying and error texts are checked on plain values,
 * without a file.
 */
#include "engine/clips/ClipDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/core/InvalidDataError.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/PlatformError.h"
#include "support/ArgumentErrors.h"
#include "support/Files.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::MakeNumberedClip;
using testing::NumberOf;
using testing::MakeMedia;
using testing::TempFolder;

class ClipDecoderTest : public ::testing::Test {
 protected:
  // The files are made once and shared by the whole suite, so tests may only read them.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    MakeNumberedClip(Path("hd.mp4"), 45, "1920x1080");
    MakeNumberedClip(Path("720p.mp4"), 5, "1280x720");
    MakeNumberedClip(Path("4k.mp4"), 3, "3840x2160");
    testing::WriteText(Path("text.mp4"), "This is no video at all.\n");
    MakeMedia(Path("audio.m4a"), "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
    // Moving pictures, so that the cut lands inside the picture data.
    MakeMedia(Path("whole.mp4"), "-f lavfi -i testsrc2=s=1920x1080:r=30 -frames:v 30 -c:v libx264 -movflags +faststart");
    // Keeps the first 60 % of the file. The faststart flag put the index at the front, so the cut
    // file still opens and fails only while its pictures are decoded. With the index at the end,
    // opening would fail already.
    const std::string whole = testing::ReadText(Path("whole.mp4"));
    testing::WriteText(Path("truncated.mp4"), whole.substr(0, whole.size() * 6 / 10));
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  // For files that must open: a failure is reported with the decoder's own message.
  static std::unique_ptr<ClipDecoder> Opened(const std::string& name) {
    Result<std::unique_ptr<ClipDecoder>> decoder = ClipDecoder::Open(Path(name));
    EXPECT_TRUE(decoder.Ok()) << decoder.Error().value_or("");
    return std::move(decoder).Value();
  }

  static TempFolder* folder_;
};

TempFolder* ClipDecoderTest::folder_ = nullptr;

TEST_F(ClipDecoderTest, FilesThatCannotBeDecodedAreRefusedInWords) {
  EXPECT_EQ(ClipDecoder::Open(Path("none.mp4")).Error(), "File not found: " + Path("none.mp4").string());
  EXPECT_EQ(ClipDecoder::Open(Path("text.mp4")).Error(),
            "FFmpeg cannot open \"text.mp4\" as media: 0xBEBBB1B7 Invalid data found when processing input");
  const auto audio = ClipDecoder::Open(Path("audio.m4a")).Error();
  ASSERT_TRUE(audio);
  EXPECT_EQ(*audio, "\"audio.m4a\" has no video stream: 0xADABAC08 Stream not found");
  // Counting fails with the same words as opening.
  EXPECT_EQ(ClipDecoder::CountFrames(Path("audio.m4a")).Error(), audio);
}

TEST_F(ClipDecoderTest, EveryPictureSizeBecomesA1080pFrame) {
  const struct {
    const char* name;
    int frames;
  } cases[] = {{"hd.mp4", 45}, {"720p.mp4", 5}, {"4k.mp4", 3}};
  // One buffer serves all reads, so a call that returned true without writing would leave the
  // previous number in it.
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoder = Opened(c.name);
    for (int n = 0; n < c.frames; ++n) {
      ASSERT_TRUE(decoder->ReadFrame(frame));
      EXPECT_EQ(NumberOf(frame), n);
      // Neutral chroma all the way to the last byte.
      EXPECT_EQ(frame[kNv12LumaBytes], 128);
      EXPECT_EQ(frame.back(), 128);
    }
    // The end is reported again on each further call instead of an error.
    EXPECT_FALSE(decoder->ReadFrame(frame));
    EXPECT_FALSE(decoder->ReadFrame(frame));
    EXPECT_EQ(ClipDecoder::CountFrames(Path(c.name)).Value(), c.frames);
  }
}

TEST_F(ClipDecoderTest, ATruncatedFileFailsAfterTheFramesItHad) {
  // The frames before the cut are not returned as a count: a partial result is a failure.
  const Result<std::int32_t> count = ClipDecoder::CountFrames(Path("truncated.mp4"));
  ASSERT_FALSE(count.Ok());
  // rfind from position 0 tests for a prefix. The number of frames that follows is left open, as
  // it depends on how the file was encoded.
  EXPECT_EQ(count.Error()->rfind("Decoding \"truncated.mp4\" failed after ", 0), 0u) << *count.Error();
  EXPECT_EQ(ClipDecoder::CountFrames(Path("whole.mp4")).Value(), 30);
}

TEST_F(ClipDecoderTest, DestinationsAreCheckedAndOnlyTheirFrameIsWritten) {
  const auto decoder = Opened("hd.mp4");
  // One byte less than 1920 * 1080 * 3 / 2 = 3110400.
  std::vector<std::uint8_t> shorter(kNv12FrameBytes - 1);
  testing::ExpectArgumentError([&] { decoder->ReadFrame(shorter); }, "Destination must be 3110400 bytes.",
                               "destination");
  std::vector<std::uint8_t> longer(kNv12FrameBytes + 10, 7);
  ASSERT_TRUE(decoder->ReadFrame(longer));
  EXPECT_EQ(NumberOf(longer), 0);  // the refused call read nothing
  // The ten bytes behind the frame keep their 7s, so a longer buffer is allowed and its rest stays
  // untouched.
  EXPECT_EQ(std::vector<std::uint8_t>(longer.end() - 10, longer.end()), std::vector<std::uint8_t>(10, 7));
  decoder->Dispose();
  decoder->Dispose();
  // Reading after Dispose is a caller's mistake and not a decode failure, hence the logic_error.
  EXPECT_THROW(decoder->ReadFrame(longer), std::logic_error);
}

TEST_F(ClipDecoderTest, CopyNv12ReadsPaddedPlanesAndRefusesShortBuffers) {
  // A 2048-pitch buffer with 1088 luma rows: luma byte (x, y) is (x + y) % 251, chroma (x, y) is (x * y) % 253.
  const int pitch = 2048;
  // H.264 codes pictures in blocks of 16 rows, so 1080 rows are stored as 68 * 16 = 1088, and the
  // chroma plane starts only after the eight padding rows.
  const int rows = 1088;
  std::vector<std::uint8_t> buffer(std::size_t(pitch) * rows * 3 / 2, 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < pitch; ++x) buffer[std::size_t(y) * pitch + x] = static_cast<std::uint8_t>((x + y) % 251);
  }
  for (int y = 0; y < rows / 2; ++y) {
    for (int x = 0; x < pitch; ++x) {
      buffer[std::size_t(rows + y) * pitch + x] = static_cast<std::uint8_t>((x * y) % 253);
    }
  }
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  // Without a row count, the start of the chroma has to follow from the buffer size: 3342336 /
  // 2048 = 1632 rows, of which two thirds, 1088, are luma.
  ClipDecoder::CopyNv12(buffer, pitch, frame, 1920, 1080);
  for (const auto& [x, y] : {std::pair{0, 0}, {1919, 0}, {5, 1079}, {1919, 1079}}) {
    EXPECT_EQ(frame[std::size_t(y) * 1920 + x], (x + y) % 251);
  }
  // The last point catches a wrong chroma start: it expects 77 * 539 % 253 = 11, while chroma
  // taken from row 1080 would give 77 * 531 % 253 = 154.
  for (const auto& [x, y] : {std::pair{0, 0}, {1919, 1}, {77, 539}}) {
    EXPECT_EQ(frame[kNv12LumaBytes + std::size_t(y) * 1920 + x], (x * y) % 253);
  }
  ClipDecoder::CopyNv12(buffer, pitch, frame, 1920, 1080, rows);
  EXPECT_EQ(frame[kNv12LumaBytes + 539 * 1920 + 77], (77 * 539) % 253);

  // Too small even without padding, as a frame at pitch 1920 needs 3110400 bytes.
  const std::vector<std::uint8_t> tooShort(3'000'000);
  try {
    ClipDecoder::CopyNv12(tooShort, 1920, frame, 1920, 1080);
    FAIL() << "a short buffer was copied";
  } catch (const InvalidDataError& error) {
    EXPECT_STREQ(error.what(), "Unexpected decoded NV12 buffer: pitch 1920, 3000000 bytes.");
  }
}

TEST_F(ClipDecoderTest, DecodeFailuresAreFailedCallsAndBadData) {
  // The parameter is auto because make_exception_ptr stores the static type: a parameter of a base
  // class would slice the error and lose what IsDecodeFailure looks at.
  const auto failure = [](auto error) { return ClipDecoder::IsDecodeFailure(std::make_exception_ptr(error)); };
  EXPECT_TRUE(failure(PlatformError("avcodec_send_packet", -1, "bad")));
  EXPECT_TRUE(failure(InvalidDataError("bad")));
  EXPECT_FALSE(failure(std::logic_error("bug")));
  EXPECT_FALSE(failure(std::invalid_argument("bug")));
}

TEST_F(ClipDecoderTest, DescribeGivesTheCodeInHexAndFfmpegsMessage) {
  // The negative code is shown as unsigned 32 bits: 0x100000000 - 0x20464F45 = 0xDFB9B0BB.
  EXPECT_EQ(ClipDecoder::Describe(-0x20464F45), "0xDFB9B0BB End of file");  // "EOF " as FFmpeg tags it
  EXPECT_EQ(ClipDecoder::Describe(-2), "0xFFFFFFFE No such file or directory");  // an errno code
  // A code without a message of its own still gives a text, which repeats the number in small
  // letters.
  EXPECT_EQ(ClipDecoder::Describe(-123456789), "0xF8A432EB Unknown error (0xf8a432eb)");
}

}  // namespace
}  // namespace pelmorant
