/*
 * Copies photo marks to a real X11 clipboard, has xclip take the clipboard over, and checks that
 * the marks stop counting as the newest copy and that a paste then brings in xclip's picture. View
 * model tasks are run through the manual dispatcher by Run and Wait, while the change made by the
 * other program is awaited by RunEventsUntil. The display is shared by the suite; the clipboard,
 * service and view model are made anew for a test.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>

#include "Pelmorant.App/services/QtClipboard.h"
#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/Files.h"
#include "support/ManualTimeProvider.h"
#include "support/RunEventsUntil.h"
#include "support/RunTask.h"
#include "support/SpawnedProgram.h"
#include "support/StartedTask.h"
#include "support/TempFolder.h"
#include "support/X11GuiApplication.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The photo editor's copied marks against the real clipboard of a private X server, with `xclip`
// as the other program; a program of its own, so that no other test shares its clipboard.
class PhotoCopiedMarksX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new testing::X11GuiApplication("pelmorant-photo-clipboard-tests"); }
  static void TearDownTestSuite() { delete display_; }

  PhotoCopiedMarksX11Test() {
    photo_ = PhotoViewModel::Create(
        imaging_, [this] { return folder_.Path().string(); }, std::make_shared<testing::ManualTimeProvider>(), ui_,
        pool_);
  }
  // The view model's folder callback captures this fixture and reads folder_, so its work has to
  // end before the members are destroyed.
  ~PhotoCopiedMarksX11Test() override { Wait(photo_->PendingWork()); }

  template <typename T>
  T Run(Task<T> task) {
    return testing::RunOnDispatcher(*ui_, std::move(task));
  }
  void Wait(Task<> task) { testing::StartedTask<void>(std::move(task)).Wait(*ui_); }

  static inline testing::X11GuiApplication* display_ = nullptr;

  testing::TempFolder folder_;
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(1, "photo clipboard test pool");
  std::shared_ptr<ManualDispatcher> ui_ = std::make_shared<ManualDispatcher>();
  QtClipboard clipboard_;
  // Built from the pool, the dispatcher and the clipboard, so it must stay declared below them:
  // members are initialised in declaration order.
  std::shared_ptr<PhotoImagingService> imaging_ = std::make_shared<PhotoImagingService>(*pool_, *ui_, clipboard_);
  std::shared_ptr<PhotoViewModel> photo_;
};

TEST_F(PhotoCopiedMarksX11Test, AnotherProgramTakingTheClipboardEndsTheCopiedMarks) {
  const Bytes picture = PhotoCodec::Encode(PhotoPixels(Bytes(16 * 8 * 4, 200), 16, 8), PhotoFormat::Png, 100);
  testing::WriteText(folder_ / "p.png", std::string(picture.begin(), picture.end()));
  photo_->OpenFileAsync(folder_ / "p.png");
  Wait(photo_->PendingWork());
  ASSERT_TRUE(photo_->AddPasted(photo_->SelectedItem()->Key, PhotoPixels(Bytes(4 * 4 * 4, 90), 4, 4)));

  ASSERT_TRUE(Run(photo_->CopyShortcutAsync()));
  EXPECT_TRUE(photo_->CopiedMarksAreNewest());

  // The bytes of a pixel are blue, green, red, alpha, so this is one opaque red pixel.
  const PhotoPixels red(Bytes{0, 0, 255, 255}, 1, 1);
  const Bytes png = PhotoCodec::Encode(red, PhotoFormat::Png, 100);
  testing::WriteText(folder_ / "red.png", std::string(png.begin(), png.end()));
  // With -quiet xclip stays in the foreground, so this object keeps hold of the process that
  // serves the clipboard. It must live until after the paste, because an X11 owner hands out its
  // data on request.
  const testing::SpawnedProgram owner(
      "/usr/bin/xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", (folder_ / "red.png").string()});
  // Both conditions are needed: image/png on offer gives the paste something to read, and marks
  // that are no longer newest show that the change of owner has been noticed.
  ASSERT_TRUE(testing::RunEventsUntil([&] {
    const auto types = clipboard_.Types();
    return std::find(types.begin(), types.end(), "image/png") != types.end() && !photo_->CopiedMarksAreNewest();
  }));

  ASSERT_TRUE(Run(photo_->PasteAsync()));
  const auto& layers = *photo_->Committed()->Pasted;
  // One layer comes from AddPasted above and one from the paste. The last has to be the red pixel,
  // not a second copy of the 4 by 4 mark.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(*layers.back()->Pixels.Bgra(), *red.Bgra());
}

}  // namespace
}  // namespace pelmorant
