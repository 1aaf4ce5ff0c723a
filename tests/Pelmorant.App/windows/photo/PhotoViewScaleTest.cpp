/*
 * Checks that the photo canvas renders its bitmap at the screen's device scale, with one fixed
 * scale factor and after a move between screens. The last test starts this same executable again,
 * once per case, with an environment variable naming the run and a filter picking the case.
 * Fixture cases skip themselves unless the variable names their run, and the launching test skips
 * inside a child, so children start no further processes.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Pelmorant.App/controls/PhotoBitmapItem.h"
#include "Pelmorant.App/windows/photo/PhotoViewScene.h"
#include "model/photo/PhotoRender.h"
#include "support/Files.h"
#include "support/SpawnedProgram.h"

namespace pelmorant::testing {
namespace {

// The scaled runs: each in a process of its own, as the platform reads its scale and screens
// when the application starts.
constexpr char kPhotoScaledRun[] = "PELMORANT_SCALED_PHOTO_RUN";

using PhotoViewScaledTest = PhotoViewScene;

// Which scaled run this process is ("" for none).
std::string ScaledRun() {
  // An unset variable gives a null pointer, which std::string must not be built from, so it
  // becomes "".
  const char* run = std::getenv(kPhotoScaledRun);
  return run ? run : "";
}

// The bitmap on screen has the size the picture shows at the screen's scale.
void ExpectRenderedAt(const PhotoView& view, const PhotoViewModel& photo, double scale) {
  // The expected size is worked out for a 1200 x 800 picture, so callers must have opened one of
  // that size.
  const PixelSize shown = PhotoRender::ShownSize(1200, 800, photo.Scale(), scale);
  const QImage& bitmap = qobject_cast<PhotoBitmapItem*>(view.Element("PictureImage"))->Picture();
  EXPECT_EQ(bitmap.width(), shown.Width);
  EXPECT_EQ(bitmap.height(), shown.Height);
}

TEST_F(PhotoViewScaledTest, AtScale1Point5TheZoomTextAndTheBitmapCountDevicePixels) {
  if (ScaledRun() != "factor") GTEST_SKIP() << "runs in the scaled process";
  AttachWith(1200, 800);
  EXPECT_DOUBLE_EQ(photo_->DisplayScale(), 1.5);
  // The percentage counts device pixels per picture pixel: 150% at display scale 1.5 is 1.5 / 1.5,
  // a view scale of 1.
  photo_->ZoomToPercentValue(150);
  Settle();
  EXPECT_DOUBLE_EQ(view_->Scale(), 1);
  EXPECT_EQ(photo_->ZoomText(), "150%");
  ExpectRenderedAt(*view_, *photo_, 1.5);
}

TEST_F(PhotoViewScaledTest, MovingTheWindowToAScreenOfAnotherScaleRendersAtIt) {
  if (ScaledRun() != "screens") GTEST_SKIP() << "runs in the two-screen process";
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  // The screen is chosen before the window's picture is opened, so that the first render is made
  // at scale 1.
  window_.setScreen(screens[0]);
  AttachWith(1200, 800);
  EXPECT_DOUBLE_EQ(photo_->DisplayScale(), 1);
  ExpectRenderedAt(*view_, *photo_, 1);
  window_.setScreen(screens[1]);
  window_.setPosition(screens[1]->geometry().topLeft() + QPoint(50, 50));
  // The new scale arrives through the event loop, so wait for it before settling; otherwise the
  // old bitmap could be measured.
  EXPECT_TRUE(RunEventsUntil([this] { return photo_->DisplayScale() == 1.5; }));
  Settle();
  ExpectRenderedAt(*view_, *photo_, 1.5);
  // The text is view scale x 1.5 x 100, rounded: a view scale of 0.5 would read "75%".
  EXPECT_EQ(photo_->ZoomText(), std::to_string(static_cast<int>(std::lround(view_->Scale() * 150))) + "%");
}

// Runs one scaled case in its own process with the environment given.
void RunScaled(const char* run, const char* test, const char* name, const std::string& value) {
  // The child takes these from this process's environment. Both are removed after the wait, so the
  // factor of the first run does not also scale the second.
  setenv(kPhotoScaledRun, run, 1);
  setenv(name, value.c_str(), 1);
  SpawnedProgram program(std::filesystem::read_symlink("/proc/self/exe"),
                         {std::string("--gtest_filter=PhotoViewScaledTest.") + test});
  const int status = program.Wait();
  unsetenv(kPhotoScaledRun);
  unsetenv(name);
  // The exit code has meaning only after a normal exit, so a child ended by a signal fails here
  // too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PhotoViewScaleTest, ScaledScreensRenderTheCanvasAtTheirScale) {
  if (!ScaledRun().empty()) GTEST_SKIP() << "this is a scaled process";
  RunScaled("factor", "AtScale1Point5TheZoomTextAndTheBitmapCountDevicePixels", "QT_SCALE_FACTOR", "1.5");
  // The folder must outlive the second run, because the child reads the screen file when it
  // starts.
  const TempFolder folder;
  const std::filesystem::path screens = folder / "screens.json";
  WriteText(screens, R"({"screens": [
    {"name": "First", "x": 0, "y": 0, "width": 1200, "height": 900, "logicalDpi": 96, "dpr": 1},
    {"name": "Second", "x": 1200, "y": 0, "width": 1200, "height": 900, "logicalDpi": 96, "dpr": 1.5}]})");
  RunScaled("screens", "MovingTheWindowToAScreenOfAnotherScaleRendersAtIt", "QT_QPA_PLATFORM",
            "offscreen:configfile=" + screens.string());
}

}  // namespace
}  // namespace pelmorant::testing
