/*
 * Asks the thumbnail provider for images by address, as QML does, and checks their size and what
 * happens with files that cannot be read. Requested strips the address prefix, waits for the
 * response's signal and hands back the image. Both kinds of address are covered: files on disk,
 * and pixels that exist only in memory.
 */
#include "Pelmorant.App/windows/photo/PhotoThumbnails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <chrono>
#include <fstream>
#include <memory>

#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"

namespace pelmorant::testing {
namespace {

class PhotoThumbnailsTest : public ::testing::Test {
 protected:
  // The image the provider gives for the address, at the strip's height.
  QImage Requested(PhotoThumbnails& thumbnails, const QString& address) {
    const QString prefix = QStringLiteral("image://photothumbnail/");
    EXPECT_TRUE(address.startsWith(prefix)) << address.toStdString();
    // A width of 0 leaves the width open, so that it follows from the height and the picture's
    // shape.
    std::unique_ptr<QQuickImageResponse> response(
        thumbnails.requestImageResponse(address.mid(prefix.size()), QSize(0, PhotoThumbnails::kHeight)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    EXPECT_TRUE(RunEventsUntil([&] { return finished.count() > 0; }));
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    // A failed request has no texture factory and comes back as a null image, which the test of
    // unreadable files looks for.
    return factory ? factory->image() : QImage();
  }

  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  TempFolder folder_;
};

TEST_F(PhotoThumbnailsTest, ALargeJpegIsDecodedReducedAndComesAt144Rows) {
  WriteJpeg(folder_ / "IMG_0001.JPG", 4000, 3000, 30, 120, 220);
  std::int32_t decodedWidth = 0;
  // Passes each call on to the real codec and notes the decoded width, which the finished
  // thumbnail no longer shows.
  PhotoThumbnails thumbnails([&](const std::filesystem::path& path, std::int64_t cap, std::int32_t side) {
    StillPicture still = PhotoCodec::DecodeStill(path, cap, side);
    decodedWidth = still.Width;
    return still;
  });
  const QImage image = Requested(thumbnails, PhotoThumbnails::AddressOfFile((folder_ / "IMG_0001.JPG").string()));
  // 4000 / 8 is 500, and the 375 rows that go with it are still more than the 144 needed. The
  // final scaling gives 4000 * 144 / 3000 = 192 columns.
  EXPECT_EQ(decodedWidth, 500) << "an eighth of the picture";
  EXPECT_EQ(image.size(), QSize(192, 144));
  // JPEG is lossy, so the written blue of 220 may come back slightly changed.
  EXPECT_NEAR(qBlue(image.pixel(96, 72)), 220, 3);
}

TEST_F(PhotoThumbnailsTest, APipeOrADamagedFileGivesAnEmptyImageAtOnce) {
  // Opening a pipe for reading blocks while nothing writes to it; a provider that simply opened it
  // would hang and miss the time limit below.
  ASSERT_EQ(::mkfifo((folder_ / "pipe.jpg").c_str(), 0600), 0);
  std::ofstream(folder_ / "damaged.png") << "\x89PNG\r\n\x1a\nnot really";
  PhotoThumbnails thumbnails;
  for (const char* name : {"pipe.jpg", "damaged.png", "missing.png"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Requested(thumbnails, PhotoThumbnails::AddressOfFile((folder_ / name).string())).isNull()) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
  }
}

TEST_F(PhotoThumbnailsTest, APictureOnlyInTheEditorIsRenderedAtThumbnailSize) {
  PhotoThumbnails thumbnails;
  struct Case {
    std::int32_t Width, Height;
    QSize Shown;
  };
  // 1000 x 3000 shrinks to 48 x 144, and 60 x 40 is already low enough and is not enlarged. For
  // 301 x 200 the width is 216.72, which is rounded to 217.
  for (const Case& c :
       {Case{1000, 3000, QSize(48, 144)}, Case{60, 40, QSize(60, 40)}, Case{301, 200, QSize(217, 144)}}) {
    PhotoPixels pixels(PhotoPixels::Bytes(static_cast<std::size_t>(c.Width) * c.Height * 4, 255), c.Width, c.Height);
    const QString first = thumbnails.AddressOfPixels("Pasted 1", pixels);
    EXPECT_NE(thumbnails.AddressOfPixels("Pasted 1", pixels), first) << "each request draws anew";
    EXPECT_EQ(Requested(thumbnails, first).size(), c.Shown) << c.Width << " x " << c.Height;
  }
}

}  // namespace
}  // namespace pelmorant::testing
