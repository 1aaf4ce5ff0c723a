/*
 * Drives the photo imaging service with pictures in a temporary folder and an in-memory clipboard,
 * and compares what comes back byte by byte or by its blue channel. The asynchronous calls pass
 * through one helper that brings their result back on the test's own dispatcher, while a small
 * pool is there for the work. The cases share a fixture, so the clipboard has to be cleared
 * between fills within a test. They cover a round trip, the choice between several clipboard
 * contents, a broken picture and the quality limit.
 */
#include "engine/photo/PhotoImagingService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/photo/PhotoCodec.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/Files.h"
#include "support/MemoryClipboard.h"
#include "support/RunTask.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Members are built in the order they are declared, so the pool, dispatcher and clipboard must
// stay above the service that is constructed from them.
class PhotoImagingServiceTest : public ::testing::Test {
 protected:
  template <typename T>
  T Run(Task<T> task) {
    return testing::RunOnDispatcher(ui_, std::move(task));
  }

  // The alphas are 255, 128, 0 and 255. The clear pixel keeps the colour 7, 8, 9, which a detour
  // through premultiplied colours would lose.
  static PhotoPixels Sample() {
    return PhotoPixels(Bytes{1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 255}, 2, 2);
  }

  testing::TempFolder folder_;
  ThreadPool pool_{2, "photo test pool"};
  ManualDispatcher ui_;
  testing::MemoryClipboard clipboard_;
  PhotoImagingService service_{pool_, ui_, clipboard_};
};

TEST_F(PhotoImagingServiceTest, ACopyReadsBackAsTheSamePixelsAndKeepsItsNumberUntilTheClipboardChanges) {
  const std::uint32_t number = Run(service_.CopyToClipboardAsync(Sample()));
  EXPECT_EQ(clipboard_.Types(), std::vector<std::string>{"image/png"});
  EXPECT_EQ(service_.GetClipboardSequenceNumber(), number);
  const auto back = Run(service_.ReadClipboardAsync());
  ASSERT_TRUE(back.has_value());
  // The arrays are dereferenced because comparing the pointers would compare identity, not bytes.
  EXPECT_EQ(*back->Bgra(), *Sample().Bgra());
  clipboard_.OfferText("changed");
  clipboard_.Clear();
  EXPECT_NE(service_.GetClipboardSequenceNumber(), number);
}

TEST_F(PhotoImagingServiceTest, ReadsWhatTheClipboardHolds) {
  testing::WritePng(folder_ / "X.PNG", 1, 1, {0, 0, 255, 255});
  testing::WriteText(folder_ / "notes.txt", "text");
  // A folder with a picture's extension shows that the name alone does not make an entry a
  // picture.
  std::filesystem::create_directory(folder_ / "pictures.png");
  const Bytes bluePng = PhotoCodec::Encode(PhotoPixels(Bytes{255, 0, 0, 255}, 1, 1), PhotoFormat::Png, 100);
  const Bytes greenJpeg = PhotoCodec::Encode(PhotoPixels(Bytes{0, 255, 0, 255}, 1, 1), PhotoFormat::Jpeg, 100);
  struct Case {
    const char* Name;
    std::function<void()> Fill;
    std::optional<int> Blue;  // the blue byte of the picture read, nothing when none is read
    std::optional<std::string> Text;
  };
  // The pictures differ in blue so that the result tells which was read: X.PNG is red (blue 0) and
  // the offered PNG is blue (255). In the third case 255 therefore means that image data wins over
  // a file.
  const Case cases[] = {
      {"a text file, then a picture with its extension in capitals",
       [&] {
         clipboard_.OfferFiles({folder_ / "notes.txt", folder_ / "X.PNG"});
       },
       0, std::nullopt},
      {"only a folder", [&] { clipboard_.OfferFiles({folder_ / "pictures.png"}); }, std::nullopt, std::nullopt},
      {"a picture and a file",
       [&] {
         clipboard_.Offer("image/png", bluePng);
         clipboard_.OfferFiles({folder_ / "X.PNG"});
       },
       255, std::nullopt},
      {"a JPEG only", [&] { clipboard_.Offer("image/jpeg", greenJpeg); }, 0, std::nullopt},
      {"only text", [&] { clipboard_.OfferText("Grüße"); }, std::nullopt, "Grüße"},
      {"nothing", [] {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Offers add up, as the case with a picture and a file relies on, so leftovers of the previous
    // case must go first.
    clipboard_.Clear();
    c.Fill();
    const auto picture = Run(service_.ReadClipboardAsync());
    ASSERT_EQ(picture.has_value(), c.Blue.has_value());
    if (picture) {
      // JPEG is lossy, hence the tolerance of 2.
      EXPECT_NEAR((*picture->Bgra())[0], *c.Blue, 2);
    }
    EXPECT_EQ(Run(service_.ReadClipboardTextAsync()), c.Text);
  }
}

TEST_F(PhotoImagingServiceTest, AnUnreadableClipboardPictureFailsWithTheDecodersError) {
  // Three bytes labelled as PNG: a broken picture must throw, unlike an empty clipboard, which
  // gives no value.
  clipboard_.Offer("image/png", Bytes{'n', 'o', 't'});
  EXPECT_THROW(Run(service_.ReadClipboardAsync()), std::runtime_error);
}

TEST_F(PhotoImagingServiceTest, DecodesAndEncodesOnThePool) {
  testing::WritePng(folder_ / "p.png", 2, 2, *Sample().Bgra());
  const PhotoPixels decoded = Run(service_.DecodeAsync(folder_ / "p.png"));
  EXPECT_EQ(*decoded.Bgra(), *Sample().Bgra());
  // A quality of 300 must give the same bytes as 100, so values above the range are capped.
  EXPECT_EQ(Run(service_.EncodeAsync(decoded, PhotoFormat::Jpeg, 300)),
            PhotoCodec::Encode(decoded, PhotoFormat::Jpeg, 100));
}

}  // namespace
}  // namespace pelmorant
