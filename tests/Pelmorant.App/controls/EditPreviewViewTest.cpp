#include "Pelmorant.App/controls/EditPreviewView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <string>

#include "ControlsScene.h"
#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "model/core/ThreadPool.h"
#include "model/edit/ProjectBuilder.h"
#include "model/time/Clock.h"
#include "support/MediaFiles.h"
#include "support/PrivateSoundServer.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

// The numbered frame a grey (studio 16 + 2n) reads as.
int FrameOf(QRgb colour) { return int(std::lround(qBlue(colour) * 219.0 / 255.0 / 2.0)); }

// A 640x480 preview in an offscreen window over a real edit engine showing a 3 s numbered
// 1280x720 clip.
class EditPreviewViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    testing::MakeNumberedClip(*folder_ / "a.mp4", 90, "1280x720");
  }
  static void TearDownTestSuite() { delete folder_; }

  void SetUp() override { ASSERT_NE(view_, nullptr); }

  static Project Numbered() {
    return testing::WithFilesIn(
        ProjectBuilder().Video("a", 3, 1280, 720, false).VideoTrack("v").Piece("1", "a", "v", 0, 3).Build(),
        folder_->Path());
  }

  bool ShowsPictureAt(TimeSpan time) {
    return testing::RunEventsUntil([&] { return view_->Picture() && view_->Picture()->Time == time; });
  }

  testing::PrivateSoundServer sound_;
  ThreadPool pool_{2};
  SystemClock clock_;
  std::shared_ptr<EditEngineAdapter> engine_ =
      std::make_shared<EditEngineAdapter>(pool_, clock_, [](const std::string&) {});
  testing::ControlsScene scene_{"white", R"(
    EditPreviewView { objectName: "view"; width: 640; height: 480 }
  )"};
  EditPreviewView* view_ = qobject_cast<EditPreviewView*>(scene_.Find(QStringLiteral("view")));

  static testing::TempFolder* folder_;
};

testing::TempFolder* EditPreviewViewTest::folder_ = nullptr;

TEST_F(EditPreviewViewTest, ShowsTheNewestPictureLetterboxedAtTheViewsSize) {
  EXPECT_FALSE(view_->HasPicture());
  view_->SetEngine(engine_);
  EXPECT_EQ(view_->PictureBound(), (PixelSize{640, 480}));
  SyncWait(engine_->LoadAsync(Numbered()));
  SyncWait(engine_->SeekAsync(Seconds(1.0)));
  ASSERT_TRUE(ShowsPictureAt(Seconds(1.0)));
  // The engine publishes the picture at the view's size, not the project's 1280x720.
  EXPECT_EQ(view_->Picture()->Size, (PixelSize{640, 360}));
  scene_.Settle();
  const QImage shown = scene_.Picture("edit-preview");
  EXPECT_NEAR(FrameOf(shown.pixel(320, 240)), 30, 1);
  EXPECT_NEAR(FrameOf(shown.pixel(20, 70)), 30, 1);
  // The bars above and below the picture are black.
  EXPECT_EQ(shown.pixel(320, 20), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(320, 460), qRgb(0, 0, 0));

  // A lower view asks for a new bound, and the paused picture comes again at it.
  view_->setHeight(200);
  EXPECT_EQ(view_->PictureBound(), (PixelSize{640, 200}));
  ASSERT_TRUE(testing::RunEventsUntil([&] { return view_->Picture()->Size == PixelSize{356, 200}; }));
  SyncWait(engine_->DisposeAsync());
}

TEST_F(EditPreviewViewTest, DetachingDuringPlaybackStopsPaintingBeforeTheEngineCloses) {
  view_->SetEngine(engine_);
  SyncWait(engine_->LoadAsync(Numbered()));
  engine_->Play();
  ASSERT_TRUE(testing::RunEventsUntil([&] { return view_->Picture() && view_->Picture()->Time > Seconds(0.3); }));
  view_->SetEngine(nullptr);
  EXPECT_FALSE(view_->HasPicture());
  // Pictures posted before the detach, and any the still playing engine announces, are dropped.
  const QImage before = scene_.Picture("edit-preview-detached");
  EXPECT_EQ(before.pixel(320, 240), qRgb(0, 0, 0));
  SyncWait(engine_->DisposeAsync());
  engine_.reset();
  scene_.Settle();
  EXPECT_FALSE(view_->HasPicture());
  EXPECT_EQ(scene_.Picture("edit-preview-closed").pixel(320, 240), qRgb(0, 0, 0));
}

TEST_F(EditPreviewViewTest, AViewDestroyedWhilePicturesArePostedDropsThem) {
  view_->SetEngine(engine_);
  SyncWait(engine_->LoadAsync(Numbered()));
  engine_->Play();
  ASSERT_TRUE(testing::RunEventsUntil([&] { return view_->Picture() != nullptr; }));
  delete view_;
  view_ = nullptr;
  // The player keeps announcing pictures; nothing reaches the gone item.
  const std::shared_ptr<const PreviewPicture> shown = engine_->LatestPicture();
  ASSERT_TRUE(testing::RunEventsUntil([&] { return engine_->LatestPicture() != shown; }));
  scene_.Settle();
  SyncWait(engine_->DisposeAsync());
}

}  // namespace
}  // namespace pelmorant
