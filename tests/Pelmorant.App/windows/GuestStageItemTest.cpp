#include "Pelmorant.App/windows/GuestStageItem.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "support/GoldenPictures.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

template <typename T>
GuestList<T> GuestStageList(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

GuestList<InkPoint> GuestStagePoints(std::vector<InkPoint> points) { return GuestStageList(std::move(points)); }

// A picture of four quadrants: red, green above; blue, white below.
QImage QuadrantPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
  painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
  return picture;
}

class GuestStageItemTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }

  // What the stage paints at its size.
  QImage Painted() {
    QImage shown(static_cast<int>(stage_->width()), static_cast<int>(stage_->height()),
                 QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    stage_->paint(&painter);
    return shown;
  }

  std::unique_ptr<GuestStageItem> stage_ = (EnsureGuiApplication(), std::make_unique<GuestStageItem>());
};

TEST_F(GuestStageItemTest, TheStageTakesTheHostsWidthAndInFullScreenFitsItsHeight) {
  struct Case {
    double HostWidth, HostHeight, Aspect;
    bool FullScreen;
    QSizeF Stage;
  };
  const Case cases[] = {
      {960, 400, 1280.0 / 800, false, {960, 600}},   // windowed: the width alone decides
      {1920, 1080, 1280.0 / 800, true, {1728, 1080}},  // full screen: bars at the sides
      {1920, 1080, 16.0 / 9, true, {1920, 1080}},
      {1920, 1200, 16.0 / 9, true, {1920, 1080}},    // full screen, the picture lower than the screen
      {1920, 0, 16.0 / 9, true, {1920, 1080}},       // no height yet
      {0, 600, 16.0 / 9, false, {}},                 // no width yet: nothing to set
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuestStageItem::Fit(c.HostWidth, c.HostHeight, c.Aspect, c.FullScreen), c.Stage)
        << c.HostWidth << "x" << c.HostHeight << (c.FullScreen ? " full screen" : "");
  }
}

TEST_F(GuestStageItemTest, ThePictureIsScaledToTheWholeStage) {
  stage_->setSize({480, 300});
  EXPECT_FALSE(stage_->HasPicture());
  stage_->SetPicture(QuadrantPicture(1280, 800));
  EXPECT_TRUE(stage_->HasPicture());
  const QImage shown = Painted();
  EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(470, 10), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(10, 290), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(470, 290), qRgb(255, 255, 255));
  stage_->SetPicture(QImage());
  EXPECT_FALSE(stage_->HasPicture());
  EXPECT_EQ(Painted().pixel(10, 10), qRgb(0, 0, 0));
}

TEST_F(GuestStageItemTest, AStrokeOfOnePointShowsAsADotOfItsThickness) {
  stage_->setSize({960, 540});
  GuestScene scene;
  // Width 20 in units of a 1920-wide picture: 10 pixels on a 960-wide stage.
  scene.Strokes = GuestStageList<SeenStroke>({{0xFFFF0000u, 20, 1, GuestStagePoints({{0.5f, 0.5f}})}});
  stage_->SetScene(scene, GuestStageItem::kDefaultUnit);
  const QImage shown = Painted();
  EXPECT_EQ(shown.pixel(480, 270), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(483, 270), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(480, 267), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(487, 270), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(480, 277), qRgb(0, 0, 0));
  stage_->ClearScene();
  EXPECT_EQ(Painted().pixel(480, 270), qRgb(0, 0, 0));
}

// Every kind of mark over a picture, at the measures of the stage's scale: strokes (one faded
// to half), a dot, a text, two rings of a wave, and two pointers with their names.
TEST_F(GuestStageItemTest, EveryKindOfMarkIsDrawnAtTheStagesScale) {
  stage_->setSize({480, 270});
  QImage picture(640, 360, QImage::Format_RGB32);
  picture.fill(qRgb(60, 90, 120));
  stage_->SetPicture(picture);
  GuestScene scene;
  scene.Strokes = GuestStageList<SeenStroke>({
      {0xFFFFD000u, 8, 1, GuestStagePoints({{0.1f, 0.2f}, {0.3f, 0.5f}, {0.5f, 0.25f}})},
      {0xFF30E060u, 16, 0.5f, GuestStagePoints({{0.1f, 0.8f}, {0.6f, 0.7f}})},
      {0xFFFF3030u, 24, 1, GuestStagePoints({{0.8f, 0.2f}})},
  });
  scene.Texts = GuestStageList<SeenText>({{0xFFFFFFFFu, {0.55f, 0.45f}, 48, "Look here"}});
  scene.Waves = GuestStageList<SeenWave>({{0xFF00C0FFu, {0.75f, 0.75f}, 12, 1}, {0xFF00C0FFu, {0.75f, 0.75f}, 24, 0.4f}});
  scene.Pointers = GuestStageList<SeenPointer>({{0xFFFF40C0u, "Ada", {0.2f, 0.45f}}, {0xFF40FF40u, "Host", {0.9f, 0.5f}}});
  // A quarter of a 1920-wide picture's unit makes strokes on this 480-wide stage as wide as their width.
  stage_->SetScene(scene, 1.0 / 480);
  const QImage shown = Painted();
  // The faded stroke's middle: half green over the picture.
  const QRgb faded = shown.pixel(168, 202);
  EXPECT_NEAR(qGreen(faded), (0xE0 + 90) / 2, 3);
  // The pointer's arrow is filled with its colour inside its white outline.
  EXPECT_EQ(shown.pixel(96 + 3, 121 + 10), qRgb(0xFF, 0x40, 0xC0));
  EXPECT_TRUE(testing::MatchesGolden("Pelmorant.App/windows/golden", "guest-stage-marks", shown.width(),
                                     shown.height(), [&] {
                                       const QImage straight = shown.convertToFormat(QImage::Format_ARGB32);
                                       return std::vector<std::uint8_t>(straight.constBits(),
                                                                        straight.constBits() + straight.sizeInBytes());
                                     }()));
}

}  // namespace
}  // namespace pelmorant
