#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pelmorant.App/windows/photo/PhotoOptionsViewScene.h"
#include "platform/process/ChildProcess.h"
#include "support/OutputLines.h"
#include "support/X11QuickApplication.h"
#include "support/XdoHand.h"

namespace pelmorant::testing {
namespace {

// What the drag-out tile gives another program: the panel on a private X server, dragged with
// xdotool onto the test program "droppeer", which reads the drop's data as any program would.
class PhotoDragOutX11Test : public PhotoOptionsViewScene {
 protected:
  static void SetUpTestSuite() { display_ = new X11QuickApplication("pelmorant-photo-drag-tests"); }
  static void TearDownTestSuite() { delete display_; }

  static inline X11QuickApplication* display_ = nullptr;
};

TEST_F(PhotoDragOutX11Test, TheTileDraggedOntoAnotherProgramGivesItThePicturesPng) {
  view_->SetDragStarter(nullptr);
  Attach();
  constexpr int kWidth = 40, kHeight = 30;
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4, 255);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* pixel = &bgra[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(x * 6);
      pixel[1] = static_cast<std::uint8_t>(y * 8);
      pixel[2] = static_cast<std::uint8_t>(255 - x * 3);
    }
  }
  WritePng(folder_ / "p.png", kWidth, kHeight, bgra);
  photo_->OpenFileAsync(folder_ / "p.png");
  Settle();
  ASSERT_TRUE(photo_->HasPicture());

  OutputLines peerLines;
  const std::filesystem::path received = folder_ / "received.png";
  const std::shared_ptr<ChildProcess> peer =
      ChildProcess::Start({.Program = PELMORANT_DROP_PEER,
                           .Arguments = {"--at", "600", "100", "300", "300", "--png-to", received.string()}},
                          peerLines.Handler());
  ASSERT_TRUE(peerLines.WaitUntil([](const auto& lines) { return CountStarting(lines, "ready") > 0; }));

  QQuickItem* surface = Item("DragOutSurface");
  ASSERT_NE(surface, nullptr);
  window_->grabWindow();  // lays the panel out with the picture's options shown
  const QPoint tile = surface->mapToGlobal(QPointF(surface->width() / 2, surface->height() / 2)).toPoint();
  // The user's hand, on a thread of its own: this one runs the drag. Each step waits for what the
  // last one brought about, as the panel writes the file before the drag starts.
  bool handDone = false;
  std::thread hand([&] {
    XdoHand::MoveTo(tile.x(), tile.y());
    XdoHand::Press();
    XdoHand::MoveTo(tile.x() + 20, tile.y() + 20);
    XdoHand::WaitForDrag();
    // Two places answered: the answer to the first reached the panel before it sent the second,
    // so the drop is known to be taken when the button goes up.
    for (int step = 0; step < 40 && CountStarting(peerLines.Lines(), "over") < 2; ++step) {
      XdoHand::MoveTo(740 + step, 240);
      peerLines.WaitUntil(
          [&](const auto& lines) { return CountStarting(lines, "over") > static_cast<std::size_t>(step > 0); },
          std::chrono::milliseconds(500));
    }
    XdoHand::Release();
    handDone = true;
  });
  const bool dropped = RunEventsUntil([&] { return CountStarting(peerLines.Lines(), "dropped") > 0; });
  hand.join();
  ASSERT_TRUE(handDone);
  ASSERT_TRUE(dropped);

  std::string drop;
  for (const std::string& line : peerLines.Lines()) {
    if (line.starts_with("dropped")) drop = line;
  }
  EXPECT_NE(drop.find("image/png"), std::string::npos) << drop;
  EXPECT_NE(drop.find("text/uri-list"), std::string::npos) << drop;
  EXPECT_NE(drop.find(PhotoOptionsView::kDragMarker), std::string::npos) << drop;
  EXPECT_NE(drop.find(" action=1 possible=1"), std::string::npos) << drop;  // a copy, and copying alone
  const std::size_t urls = drop.find(" urls=") + 6;
  const QUrl url(QString::fromStdString(drop.substr(urls, drop.find(' ', urls) - urls)));
  EXPECT_TRUE(std::filesystem::exists(url.toLocalFile().toStdString())) << drop;

  const QImage picture = QImage(QString::fromStdString(received.string())).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(picture.size(), QSize(kWidth, kHeight)) << drop;
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* pixel = &bgra[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      differing += picture.pixel(x, y) != qRgba(pixel[2], pixel[1], pixel[0], pixel[3]) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  peer->Kill();
}

}  // namespace
}  // namespace pelmorant::testing
