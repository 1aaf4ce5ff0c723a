/*
 * Follows a photo from straight BGRA bytes to the screen: premultiplying them, wrapping them in a
 * QImage and drawing that image through items of a scene. The tests also watch who keeps the bytes
 * alive and how many textures exist while two items share a bitmap.
 */
#include "Pelmorant.App/controls/PhotoBitmapItem.h"

#include <gtest/gtest.h>

#include "Pelmorant.App/controls/ControlsScene.h"
#include "Pelmorant.App/controls/PhotoBitmap.h"

namespace pelmorant::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each colour byte becomes colour * alpha / 255 with the fraction dropped, and alpha stays. In the
// last row 128 * 128 / 255 is 64.25, so 64, and 1 * 128 / 255 is 0.5, so 0.
TEST(PhotoBitmapTest, PremultipliesColoursRoundingDown) {
  struct Case {
    Bytes Straight;
    Bytes Premultiplied;
  };
  const Case cases[] = {
      {{200, 200, 200, 200}, {156, 156, 156, 200}},  // 156.86 rounds down, not to 157
      {{10, 20, 30, 255}, {10, 20, 30, 255}},        // opaque: kept
      {{255, 128, 1, 0}, {0, 0, 0, 0}},              // clear
      {{255, 128, 1, 128}, {128, 64, 0, 128}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhotoBitmap::Premultiplied(c.Straight), c.Premultiplied) << int(c.Straight[3]);
  }
}

TEST(PhotoBitmapTest, TheImageReadsTheBytesWhereTheyLieAndKeepsThemAlive) {
  auto bytes = std::make_shared<const Bytes>(Bytes{255, 0, 0, 255, 0, 0, 128, 128});
  const std::uint8_t* data = bytes->data();
  QImage image = PhotoBitmap::Image(bytes, 2, 1);
  std::weak_ptr<const Bytes> watched = bytes;
  // The image now holds the last reference, so the bytes live exactly as long as it does.
  bytes.reset();
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(image.constBits(), data);
  EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 255, 255));
  EXPECT_EQ(image.pixelColor(1, 0).alpha(), 128);
  image = QImage();
  EXPECT_TRUE(watched.expired());
  // Two pixels of 4 bytes need 8, so 7 bytes give a null image.
  EXPECT_TRUE(PhotoBitmap::Image(std::make_shared<const Bytes>(Bytes(7)), 2, 1).isNull());
}

// The picture and the overview on one bitmap and one texture: a red left half and a half-clear
// blue right half, shown unsmoothed over black.
TEST(PhotoBitmapItemTest, TwoItemsShowOneBitmapStretchedOverThem) {
  ControlsScene scene("#000000", R"(
    PhotoBitmapItem { objectName: "PictureImage"; width: 200; height: 100; smooth: false }
    PhotoBitmapItem { objectName: "OverviewPicture"; x: 300; width: 100; height: 50; smooth: false }
)");
  auto* picture = qobject_cast<PhotoBitmapItem*>(scene.Find("PictureImage"));
  auto* overview = qobject_cast<PhotoBitmapItem*>(scene.Find("OverviewPicture"));
  ASSERT_TRUE(picture && overview);
  // The blue pixel 255, 0, 0, 128 premultiplies to 128, 0, 0, 128, which over black shows as the
  // blue 128 probed below.
  const QImage bitmap = PhotoBitmap::Image(
      std::make_shared<const Bytes>(PhotoBitmap::Premultiplied(Bytes{0, 0, 255, 255, 255, 0, 0, 128})), 2, 1);
  // The count is not tied to one item, so the later checks compare with this starting value.
  const int textures = PhotoBitmapItem::TextureCount();
  picture->SetPicture(bitmap);
  overview->SetPicture(bitmap);
  EXPECT_EQ(picture->Picture().constBits(), overview->Picture().constBits());

  const QImage shown = scene.Picture("PhotoBitmapItem").convertToFormat(QImage::Format_RGB32);
  struct Probe {
    QPoint At;
    QRgb Colour;
  };
  // Each of the two bitmap pixels covers 100 units of the picture's width and 50 of the
  // overview's, which starts at x 300. The last two probes hit the gap between the items and the
  // space under the overview.
  for (const Probe& p :
       {Probe{{50, 50}, qRgb(255, 0, 0)}, Probe{{150, 50}, qRgb(0, 0, 128)}, Probe{{325, 25}, qRgb(255, 0, 0)},
        Probe{{375, 25}, qRgb(0, 0, 128)}, Probe{{250, 50}, qRgb(0, 0, 0)}, Probe{{325, 75}, qRgb(0, 0, 0)}}) {
    EXPECT_EQ(shown.pixel(p.At), p.Colour) << p.At.x() << "," << p.At.y();
  }
  EXPECT_EQ(PhotoBitmapItem::TextureCount(), textures + 1) << "one texture serves both items";

  picture->SetPicture(QImage());
  const QImage cleared = scene.Picture("PhotoBitmapItemCleared").convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(cleared.pixel(50, 50), qRgb(0, 0, 0));
  EXPECT_EQ(cleared.pixel(325, 25), qRgb(255, 0, 0));
  EXPECT_EQ(PhotoBitmapItem::TextureCount(), textures + 1) << "the overview still shows it";
  overview->SetPicture(QImage());
  // Renders once more before counting, since Qt Quick updates an item's scene graph node only as
  // part of rendering a frame.
  scene.Picture("PhotoBitmapItemEmpty");
  EXPECT_EQ(PhotoBitmapItem::TextureCount(), textures);
}

}  // namespace
}  // namespace pelmorant::testing
