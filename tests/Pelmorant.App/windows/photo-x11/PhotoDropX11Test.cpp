#include <gtest/gtest.h>

#include <QUrl>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "engine/photo/PhotoImagingService.h"
#include "platform/process/ChildProcess.h"
#include "support/ImagesLoading.h"
#include "support/MemoryClipboard.h"
#include "support/OutputLines.h"
#include "support/StillWriter.h"
#include "support/X11QuickApplication.h"
#include "support/XdoHand.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::testing {

// Files dragged from another program onto the Photo tab of the main window on a private X
// server: the test program "dragpeer" offers them as a file manager does, xdotool moves the
// pointer, and the window takes them through the X drag protocol.
class PhotoDropX11Test : public MainWindowScene {
 protected:
  static void SetUpTestSuite() { display_ = new X11QuickApplication("pelmorant-photo-drop-tests", 1920, 1080); }
  static void TearDownTestSuite() { delete display_; }

  // The strip's thumbnails go while the window still draws: Qt frees a destroyed picture's
  // texture at the next frame, and a window's items go after its last one.
  void TearDown() override {
    RunEventsUntil([this] { return !ImagesLoading(*Window().contentItem()); });
    Item("Strip")->setProperty("model", QVariant());
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window().grabWindow();
  }

  static inline X11QuickApplication* display_ = nullptr;
  MemoryClipboard clipboard_;
};

TEST_F(PhotoDropX11Test, TwoFilesDraggedFromAnotherProgramOntoTheCanvasOpenInOrder) {
  MakeViewModel();
  vm_->SetPhotoImaging(std::make_shared<PhotoImagingService>(*pool_, *ui_, clipboard_));
  window_->Attach(vm_, cameraEngine_);
  Settle();
  Click("RailPhoto");
  ASSERT_EQ(window_->SelectedTab(), "Photo");
  PhotoViewModel& photo = *vm_->Photo();
  std::vector<std::string> files;
  for (const char* name : {"first.png", "second.png"}) {
    const std::filesystem::path path = folder_ / "dragged" / name;
    std::filesystem::create_directories(path.parent_path());
    WritePng(path, 64, 48, std::vector<std::uint8_t>(64 * 48 * 4, 120));
    files.push_back(path.string());
  }

  // The other program beside the window, where nothing of the window lies under it.
  const QRect frame = Window().frameGeometry();
  const QRect peerAt(frame.right() + 40, frame.top() + 40, 300, 300);
  std::vector<std::string> arguments = {"--at", std::to_string(peerAt.x()), std::to_string(peerAt.y()),
                                        std::to_string(peerAt.width()), std::to_string(peerAt.height())};
  arguments.insert(arguments.end(), files.begin(), files.end());
  OutputLines peerLines;
  const std::shared_ptr<ChildProcess> peer =
      ChildProcess::Start({.Program = PELMORANT_DRAG_PEER, .Arguments = arguments}, peerLines.Handler());
  ASSERT_TRUE(peerLines.WaitUntil([](const auto& lines) { return CountStarting(lines, "ready") > 0; }));

  QQuickItem* canvas = Item("CanvasDrop");
  ASSERT_NE(canvas, nullptr);
  Window().grabWindow();  // lays the tab out
  const QPoint onCanvas = canvas->mapToGlobal(QPointF(canvas->width() / 2, canvas->height() / 2)).toPoint();
  // The user's hand, on a thread of its own: this one takes the drop. It lets go once the canvas
  // has answered that it would take a copy, as a user sees the pointer change first.
  bool answered = false;
  std::thread hand([&] {
    const QPoint start = peerAt.center();
    XdoHand::MoveTo(start.x(), start.y());
    XdoHand::Press();
    XdoHand::MoveTo(start.x() + 20, start.y() + 20);
    if (!XdoHand::WaitForDrag()) return XdoHand::Release();
    for (int step = 0; step < 40 && !answered; ++step) {
      XdoHand::MoveTo(onCanvas.x() + step, onCanvas.y());
      answered = peerLines.WaitUntil([](const auto& lines) { return CountStarting(lines, "answered 1") > 0; },
                                     std::chrono::milliseconds(500));
    }
    XdoHand::Release();
  });
  const bool opened = RunEventsUntil([&] {
    return CountStarting(peerLines.Lines(), "ended") > 0 && photo.Strip()->Count() == 2 &&
           !window_->Photo().IsRendering();
  });
  hand.join();
  EXPECT_TRUE(answered) << "the canvas never answered with a copy";
  ASSERT_TRUE(opened);
  Run(photo.PendingWork());

  EXPECT_EQ(peerLines.Lines().back(), "ended 1") << "a copy";
  std::vector<std::string> names;
  for (const auto& item : photo.Strip()->Items()) names.push_back(item->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"second.png", "first.png"})) << "the newest first";
  ASSERT_NE(photo.SelectedItem(), nullptr);
  EXPECT_EQ(photo.SelectedItem()->Name, "second.png") << "opened last";
  EXPECT_TRUE(photo.HasPicture());
  peer->Kill();
}

}  // namespace pelmorant::testing
