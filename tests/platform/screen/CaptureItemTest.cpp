#include "platform/screen/CaptureItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/PlatformError.h"
#include "platform/screen/CaptureCandidates.h"
#include "platform/screen/CaptureFrameSource.h"
#include "support/BgraPixels.h"
#include "support/PrivateXServer.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

constexpr std::uint32_t kItemGreen = 0x00FF00;
constexpr std::uint32_t kItemRed = 0xFF0000;
constexpr std::uint32_t kItemBlue = 0x0000FF;
constexpr std::uint32_t kItemWhite = 0xFFFFFF;
// The time cap of every wait for the capture thread.
constexpr std::chrono::seconds kItemWaitCap{20};

struct SeenFrame {
  std::vector<std::uint8_t> Bgra;
  CaptureSize Size;
  std::int64_t Time = 0;
};

// Keeps what a frame source delivers and lets the test wait for it.
class FrameLog {
 public:
  CaptureFrameOptions Options(bool cursor = false, std::int64_t period = 0) {
    return CaptureFrameOptions{
        .Period = period,
        .Cursor = cursor,
        .Frame =
            [this](const CaptureFrame& frame) {
              std::lock_guard lock(mutex_);
              frames_.push_back(SeenFrame{{frame.Bgra.begin(), frame.Bgra.end()}, frame.Size, frame.Time});
              changed_.notify_all();
            },
        .Closed =
            [this] {
              std::lock_guard lock(mutex_);
              ++closed_;
              changed_.notify_all();
            }};
  }

  // Waits until a delivered picture passes `test`; the pictures up to it.
  std::vector<SeenFrame> WaitForFrame(const std::function<bool(const SeenFrame&)>& test) {
    std::unique_lock lock(mutex_);
    bool seen = changed_.wait_for(lock, kItemWaitCap, [&] {
      for (const auto& frame : frames_) {
        if (test(frame)) return true;
      }
      return false;
    });
    EXPECT_TRUE(seen) << "no such picture came";
    std::vector<SeenFrame> upTo;
    for (const auto& frame : frames_) {
      upTo.push_back(frame);
      if (test(frame)) break;
    }
    return upTo;
  }

  int WaitForClosed() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kItemWaitCap, [&] { return closed_ > 0; });
    return closed_;
  }

  int Closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return frames_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SeenFrame> frames_;
  int closed_ = 0;
};

std::function<bool(const SeenFrame&)> AllOf(std::uint32_t colour, CaptureSize size) {
  return
      [colour, size](const SeenFrame& frame) { return frame.Size == size && testing::BgraAllOf(frame.Bgra, colour); };
}

// A green 100 x 50 window on a private server, captured from the start, its first picture seen.
struct CapturedWindow {
  CapturedWindow() {
    desktop.Map(window);
    desktop.Sync();
    item = CaptureItem::Open(window, CaptureItemKind::Window);
    source = item->StartFrames(log.Options());
    EXPECT_EQ(log.WaitForFrame(AllOf(kItemGreen, {100, 50})).size(), 1u);
  }

  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make(100, 50, false, kItemGreen);
  std::shared_ptr<CaptureItem> item;
  FrameLog log;
  std::unique_ptr<CaptureFrameSource> source;
};

TEST(CaptureItemTest, AWindowDeliversItsPictureAtStartAndAfterEachDrawingOnly) {
  CapturedWindow captured;
  auto& desktop = captured.desktop;
  EXPECT_EQ(captured.item->Size(), (CaptureSize{100, 50}));
  xcb_window_t other = desktop.Make(100, 50, false, kItemWhite, 300, 300);
  desktop.Map(other);
  desktop.Fill(captured.window, kItemRed);
  desktop.Sync();
  auto frames = captured.log.WaitForFrame(AllOf(kItemRed, {100, 50}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_GE(frames[1].Time, frames[0].Time);
  // Drawing elsewhere changes nothing it shows: the next picture is the next drawing's.
  desktop.Fill(other, kItemBlue);
  desktop.Sync();
  desktop.Fill(captured.window, kItemBlue);
  desktop.Sync();
  frames = captured.log.WaitForFrame(AllOf(kItemBlue, {100, 50}));
  EXPECT_EQ(frames.size(), 3u);
}

TEST(CaptureItemTest, ACoveredWindowIsReadWhole) {
  CapturedWindow captured;
  captured.desktop.Map(captured.desktop.Make(60, 30, false, kItemRed, 20, 20));
  captured.desktop.Fill(captured.window, kItemBlue);
  captured.desktop.Sync();
  captured.log.WaitForFrame(AllOf(kItemBlue, {100, 50}));
}

TEST(CaptureItemTest, WithoutCompositeAWindowIsReadAsTheScreenShowsIt) {
  testing::PrivateXServer server(640, 480, {"-extension", "Composite"});
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make(100, 50, false, kItemGreen, 10, 10);
  desktop.Map(window);
  desktop.Sync();
  auto item = CaptureItem::Open(window, CaptureItemKind::Window);
  FrameLog log;
  auto source = item->StartFrames(log.Options());
  log.WaitForFrame(AllOf(kItemGreen, {100, 50}));
  // A window over its right half shows in its pictures.
  desktop.Map(desktop.Make(50, 50, false, kItemRed, 60, 10));
  desktop.Fill(window, kItemBlue);
  desktop.Sync();
  log.WaitForFrame([](const SeenFrame& frame) {
    return testing::BgraColourAt(frame.Bgra, 100, 10, 25) == kItemBlue &&
           testing::BgraColourAt(frame.Bgra, 100, 90, 25) == kItemRed;
  });
}

TEST(CaptureItemTest, AResizeDeliversTheNewSize) {
  CapturedWindow captured;
  captured.desktop.Resize(captured.window, 200, 80);
  captured.desktop.Sync();
  captured.log.WaitForFrame(AllOf(kItemGreen, {200, 80}));
  EXPECT_EQ(captured.item->Size(), (CaptureSize{200, 80}));
}

TEST(CaptureItemTest, ADestroyedWindowClosesOnceAndDeliversNothingMore) {
  CapturedWindow captured;
  captured.desktop.Destroy(captured.window);
  captured.desktop.Sync();
  EXPECT_EQ(captured.log.WaitForClosed(), 1);
  const std::size_t frames = captured.log.Count();
  captured.source.reset();
  EXPECT_EQ(captured.log.Closed(), 1);
  EXPECT_EQ(captured.log.Count(), frames);
  EXPECT_EQ(captured.item->Size(), (CaptureSize{}));
  EXPECT_TRUE(captured.item->IsMinimised());
}

TEST(CaptureItemTest, APeriodHoldsTheNextPictureBack) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make(100, 50, false, kItemGreen);
  desktop.Map(window);
  desktop.Sync();
  auto item = CaptureItem::Open(window, CaptureItemKind::Window);
  FrameLog log;
  constexpr std::int64_t kHour = 36'000'000'000;
  auto source = item->StartFrames(log.Options(false, kHour));
  log.WaitForFrame(AllOf(kItemGreen, {100, 50}));
  // The drawing waits for the period to end; the window is gone before that.
  desktop.Fill(window, kItemRed);
  desktop.Destroy(window);
  desktop.Sync();
  EXPECT_EQ(log.WaitForClosed(), 1);
  EXPECT_EQ(log.Count(), 1u);
}

TEST(CaptureItemTest, AnUnmappedWindowDeliversAgainWhenShown) {
  CapturedWindow captured;
  captured.desktop.Unmap(captured.window);
  captured.desktop.Fill(captured.window, kItemRed);
  captured.desktop.Map(captured.window);
  captured.desktop.Sync();
  captured.log.WaitForFrame(AllOf(kItemRed, {100, 50}));
}

TEST(CaptureItemTest, MinimisedMeansIconicHiddenOrUnmappedAndNeverADisplay) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  struct Case {
    const char* Name;
    std::function<void(testing::TestDesktop&, xcb_window_t)> Setup;
    bool Minimised;
  };
  const std::vector<Case> cases = {
      {"mapped", [](testing::TestDesktop& d, xcb_window_t w) { d.Map(w); }, false},
      {"unmapped", [](testing::TestDesktop&, xcb_window_t) {}, true},
      {"iconic",
       [](testing::TestDesktop& d, xcb_window_t w) {
         d.SetCardinals(w, "WM_STATE", "WM_STATE", {3, 0});
         d.Map(w);
       },
       true},
      {"hidden",
       [](testing::TestDesktop& d, xcb_window_t w) {
         d.SetCardinals(w, "_NET_WM_STATE", "ATOM", {d.Atom("_NET_WM_STATE_HIDDEN")});
         d.Map(w);
       },
       true},
  };
  for (const auto& c : cases) {
    xcb_window_t window = desktop.Make();
    c.Setup(desktop, window);
    desktop.Sync();
    EXPECT_EQ(CaptureItem::Open(window, CaptureItemKind::Window)->IsMinimised(), c.Minimised) << c.Name;
  }
  auto display = CaptureCandidates::Displays().front();
  EXPECT_FALSE(CaptureItem::Open(display.Handle, CaptureItemKind::Display)->IsMinimised());
}

TEST(CaptureItemTest, ADisplayShowsItsWindowsAndTheCursorWhenAskedTo) {
  testing::PrivateXServer server(640, 480);
  testing::TestDesktop desktop;
  desktop.Map(desktop.Make(640, 480, false, kItemWhite, 0, 0));
  desktop.MovePointer(600, 20);
  desktop.Sync();
  auto display = CaptureCandidates::Displays().front();
  auto item = CaptureItem::Open(display.Handle, CaptureItemKind::Display);
  EXPECT_EQ(item->Size(), (CaptureSize{640, 480}));
  FrameLog log;
  auto source = item->StartFrames(log.Options(true));
  auto frames = log.WaitForFrame([](const SeenFrame& frame) { return frame.Size == CaptureSize{640, 480}; });
  EXPECT_EQ(testing::BgraColourAt(frames.back().Bgra, 640, 100, 400), kItemWhite);
  // The pointer moves onto a spot that shows white without it.
  desktop.MovePointer(320, 240);
  desktop.Sync();
  log.WaitForFrame([](const SeenFrame& frame) {
    for (int y = 230; y < 250; ++y) {
      for (int x = 310; x < 330; ++x) {
        if (testing::BgraColourAt(frame.Bgra, 640, x, y) != kItemWhite) return true;
      }
    }
    return false;
  });
}

TEST(CaptureItemTest, OpeningWhatIsNotThereThrows) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t gone = desktop.Make();
  desktop.Destroy(gone);
  desktop.Sync();
  EXPECT_FALSE(CaptureItem::IsWindow(gone));
  EXPECT_TRUE(CaptureItem::IsWindow(desktop.Root()));
  EXPECT_THROW(CaptureItem::Open(gone, CaptureItemKind::Window), PlatformError);
  EXPECT_THROW(CaptureItem::Open(desktop.Atom("NO_SUCH_MONITOR"), CaptureItemKind::Display), PlatformError);
}

}  // namespace
}  // namespace pelmorant
