/*
 * Checks how GuestPictureDecoder turns JPEG bytes into images: decoding runs off the test's
 * thread, and the results come back through three callbacks for the image, the answer and the log.
 * The fixture collects these in plain fields, and AnsweredTimes runs the event loop until enough
 * answers have come. GatedDecode replaces the decode step where a test must choose the order in
 * which decodes end. A picture is identified by its shared buffer and not by its content, and the
 * tests and the gate both depend on that.
 */
#include "Pelmorant.App/windows/GuestPictureDecoder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using Bytes = GuestPictureDecoder::Bytes;

// Each call makes a new buffer, so reading the same file twice gives two different pictures to the
// decoder.
Bytes GuestPictureFile(const std::filesystem::path& path) {
  const std::string text = testing::ReadText(path);
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

// A JPEG of one colour, 16x8.
Bytes GuestJpeg(const testing::TempFolder& folder, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Overwrites the same file on each call, which is harmless because the bytes are read into
  // memory before returning.
  testing::WriteJpeg(folder / "p.jpg", 16, 8, red, green, blue);
  return GuestPictureFile(folder / "p.jpg");
}

// Decodes each picture only once the test opens its gate.
class GatedDecode {
 public:
  void Open(const Bytes& picture) {
    std::lock_guard lock(mutex_);
    // Remembers the buffer's address, so a copy with equal bytes stays shut.
    open_.push_back(picture.get());
    changed_.notify_all();
  }

  GuestPictureDecoder::Decode Decoder() {
    // The function keeps a pointer to this gate, so the gate must outlive every decode. A picture
    // that is never opened holds its thread for good.
    return [this](const std::vector<std::uint8_t>& bytes) {
      std::unique_lock lock(mutex_);
      // The condition is tested before waiting, so a gate opened before the decode starts is not
      // missed. The lock stays held during the decode itself, so gated decodes run one at a time.
      changed_.wait(lock, [&] { return std::find(open_.begin(), open_.end(), &bytes) != open_.end(); });
      return GuestPictureDecoder::DecodeHostPicture(bytes);
    };
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<const std::vector<std::uint8_t>*> open_;
};

class GuestPictureDecoderTest : public ::testing::Test {
 protected:
  std::unique_ptr<GuestPictureDecoder> MakeDecoder(
      GuestPictureDecoder::Decode decode = GuestPictureDecoder::DecodeHostPicture) {
    return std::make_unique<GuestPictureDecoder>(
        nullptr,
        GuestPictureDecoder::Callbacks{[this](QImage image) { shownImages_.push_back(std::move(image)); },
                                       [this] { ++answered_; },
                                       [this](const std::string& line) { log_.push_back(line); }},
        std::move(decode));
  }

  bool AnsweredTimes(int count) {
    // Waits for at least the count, then demands exactly that many, so a surplus answer that has
    // already arrived fails.
    return testing::RunEventsUntil([&] { return answered_ >= count; }) && answered_ == count;
  }

  testing::TempFolder folder_;
  // The comma expression creates the application while the fixture is built, before any decoder
  // exists. The stored value itself has no use.
  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  std::vector<QImage> shownImages_;
  int answered_ = 0;
  std::vector<std::string> log_;
};

TEST_F(GuestPictureDecoderTest, AJpegIsShownThenAnsweredAndTheSameBytesAgainDoNothing) {
  auto decoder = MakeDecoder();
  const Bytes blue = GuestJpeg(folder_, 0, 0, 255);
  decoder->Show(blue);
  ASSERT_TRUE(AnsweredTimes(1));
  ASSERT_EQ(shownImages_.size(), 1u);
  EXPECT_EQ(shownImages_[0].size(), QSize(16, 8));
  // JPEG is lossy, so the middle pixel is held to limits and not to exact values.
  EXPECT_GT(qBlue(shownImages_[0].pixel(8, 4)), 240);
  EXPECT_LT(qRed(shownImages_[0].pixel(8, 4)), 15);
  // This repeat must give no answer: with the copy below the total is 2, where a second decode of
  // the same buffer would make it 3.
  decoder->Show(blue);
  // A copy of the same bytes is another picture.
  decoder->Show(std::make_shared<const std::vector<std::uint8_t>>(*blue));
  ASSERT_TRUE(AnsweredTimes(2));
  EXPECT_EQ(shownImages_.size(), 2u);
  // None clears the picture at once, with nothing to answer.
  decoder->Show(nullptr);
  ASSERT_EQ(shownImages_.size(), 3u);
  EXPECT_TRUE(shownImages_[2].isNull());
  EXPECT_EQ(answered_, 2);
  EXPECT_TRUE(log_.empty());
}

TEST_F(GuestPictureDecoderTest, AnOlderPictureDecodedLastIsNeverShownButStillAnswered) {
  GatedDecode gate;
  auto decoder = MakeDecoder(gate.Decoder());
  const Bytes red = GuestJpeg(folder_, 255, 0, 0);
  const Bytes green = GuestJpeg(folder_, 0, 255, 0);
  decoder->Show(red);
  decoder->Show(green);
  // The newer picture finishes first while red is still held, so red's result arrives out of date.
  // It still raises the answers to 2 but adds no image.
  gate.Open(green);
  ASSERT_TRUE(AnsweredTimes(1));
  gate.Open(red);
  ASSERT_TRUE(AnsweredTimes(2));
  ASSERT_EQ(shownImages_.size(), 1u);
  EXPECT_GT(qGreen(shownImages_[0].pixel(8, 4)), 240);
  EXPECT_LT(qRed(shownImages_[0].pixel(8, 4)), 15);
}

TEST_F(GuestPictureDecoderTest, APngOrAJpegOverThePixelCapIsRefusedLoggedAndAnswered) {
  auto decoder = MakeDecoder();
  testing::WritePng(folder_ / "p.png", 2, 2, std::vector<std::uint8_t>(16, 255));
  // A JPEG whose frame header claims 16000x8000 pixels, more than the codec takes.
  std::vector<std::uint8_t> huge = testing::JpegClaiming(*GuestJpeg(folder_, 0, 0, 255), 16000, 8000);
  decoder->Show(GuestPictureFile(folder_ / "p.png"));
  ASSERT_TRUE(AnsweredTimes(1));
  decoder->Show(std::make_shared<const std::vector<std::uint8_t>>(std::move(huge)));
  ASSERT_TRUE(AnsweredTimes(2));
  EXPECT_TRUE(shownImages_.empty());
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0],
            "Markup: a picture from the Host could not be shown: Could not read the picture of the Host's screen: it "
            "is not a JPEG picture.");
  EXPECT_EQ(log_[1],
            "Markup: a picture from the Host could not be shown: Could not read the picture of the Host's screen: it "
            "is 16000x8000 pixels, more than the 67108864 pixels a picture may have.");
}

TEST_F(GuestPictureDecoderTest, ADecodeEndingAfterTheDecoderIsGoneCallsNothing) {
  GatedDecode gate;
  auto decoder = MakeDecoder(gate.Decoder());
  const Bytes red = GuestJpeg(folder_, 255, 0, 0);
  decoder->Show(red);
  // Destroyed while the decode is still held at the gate, so its result has nowhere to go.
  decoder.reset();
  gate.Open(red);
  // First lets the decode end, then delivers whatever it may have queued. Without both steps the
  // counts could be zero merely because nothing had arrived yet.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(answered_, 0);
  EXPECT_TRUE(shownImages_.empty());
}

}  // namespace
}  // namespace pelmorant
