// The shell's Screen Ink on a private X server of two monitors, over the main view model of a real
// engine: a part of the screen chosen for the screen recording's capture service, a Snapshot
// saved and opened in the photo editor, the test text of the tray, a window failure and the next
// use, and the quit's close and dispose.
#include "Pelmorant.App/shell/ScreenInkShell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"
#include "Pelmorant.App/services/ScreenCaptureService.h"
#include "Pelmorant.App/shell/TrayCommands.h"
#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "engine/text/TextPaster.h"
#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"
#include "platform/canvas/TextFormat.h"
#include "platform/screen/ScreenRead.h"
#include "support/EmptyClipboard.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

// Puts the shell between the real view model and real ink windows, with counters in place of the
// main window and the photo editor. Frame and log reports go through reports_, whose mutex and
// condition let a test wait for work done on other threads.
class ScreenInkShellTest : public testing::MainViewModelTest {
 protected:
  ScreenInkShellTest() {
    // Built in the constructor's body, when all the members that its callbacks capture exist.
    shell_.emplace(ScreenInkShell::Setup{
        .TestRun = true,
        .Log = [this](const std::string& line) { reports_.Add(&testing::InkReports::Log, line); },
        .LogPath = "/logs/app.log",
        .Ui = ui_,
        .Pool = pool_,
        .Quitting = &quitting_,
        .ViewModel = [this] { return vm_; },
        .Paster = [this]() -> TextPaster& { return paster_; },
        .Open =
            [this](const ScreenInkSettings& settings) {
              // Counts sets, not commands: a second command on an open set leaves it as it is, so
              // the tests can tell reuse from a new opening.
              ++opened_;
              return ScreenInkSet::Open(
                  settings, ScreenInkSet::OnDesktop(
                                [this](const std::string& line) { reports_.Add(&testing::InkReports::Log, line); },
                                [] {
                                  // Two monitors side by side as x, y, width and height: the
                                  // second starts at x 1920, and together they cover the 3840x1080
                                  // root.
                                  return std::vector<ScreenInkSet::Rect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
                                },
                                [this](std::int64_t) {
                                  // A throw from the frame callback plays the part of a window
                                  // failure. It comes before the count, so a broken frame is not
                                  // counted. The flag is atomic because the test changes it while
                                  // windows may be drawing.
                                  if (failing_) throw std::runtime_error("the frame broke");
                                  {
                                    std::lock_guard lock(reports_.Mutex);
                                    ++reports_.Frames;
                                  }
                                  reports_.Changed.notify_all();
                                }));
            },
        .HideWindow =
            [this] {
              {
                // The drag's thread reads hidden_ in its wait, so the change is made under the
                // same mutex and followed by a notify.
                std::lock_guard lock(reports_.Mutex);
                ++hidden_;
              }
              reports_.Changed.notify_all();
            },
        .ShowWindow = [this] { ++shown_; },
        .OpenInPhoto = [this](const std::string& path) { return Record(openedInPhoto_, path); }});
    vm_->SetPhotoImaging(imaging_);
    vm_->SetDefaultSnapshotFolder(snapshots_.string());
  }
  // The shell goes first, while the members that its callbacks use are still there.
  ~ScreenInkShellTest() override { shell_.reset(); }

  // A window showing one line of dark text on white, its centre at (x, y).
  void ShowTextWindow(int x, int y, const std::string& text) {
    constexpr int kWidth = 600, kHeight = 100;
    Canvas2D canvas(kWidth, kHeight);
    canvas.Clear(RgbaColor{1, 1, 1, 1});
    canvas.DrawTextCentred(text, TextFormat(kUiFontFamily, 40), CanvasBox{0, 0, kWidth, kHeight},
                           RgbaColor{0, 0, 0, 1});
    xcb_connection_t* c = desktop_.Connection();
    const xcb_window_t window = xcb_generate_id(c);
    // The values follow the order of the mask's bits: the white background, then
    // override-redirect, which keeps a window manager from placing or framing the window.
    const std::uint32_t values[] = {0xFFFFFF, 1};
    // X places a window by its top left corner, so half the size is taken off the centre: (2880,
    // 540) becomes (2580, 490).
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, desktop_.Root(), std::int16_t(x - kWidth / 2),
                      std::int16_t(y - kHeight / 2), kWidth, kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    const std::span<const std::uint8_t> pixels = canvas.Pixels();
    // Ten strips of 10 rows, 24,000 bytes each. A strip is sent as one run of bytes, so the canvas
    // rows must lie back to back, with a stride of 600 * 4 = 2400.
    for (int row = 0; row < kHeight; row += 10)
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kWidth, 10, 0, std::int16_t(row), 0, 24, kWidth * 10 * 4,
                    pixels.data() + std::size_t(row) * canvas.Stride());
    desktop_.Sync();
  }

  // The path is taken by value, so the coroutine owns it; the vector is a reference and must
  // outlive the task.
  static Task<> Record(std::vector<std::string>& paths, std::string path) {
    paths.push_back(std::move(path));
    co_return;
  }

  // Declared before desktop_, which connects to this server.
  testing::PrivateXServer server_{testing::kInkScreenWidth, testing::kInkScreenHeight};
  testing::InkDesktop desktop_;
  TextPaster paster_{*ui_, [](const std::string&) {}, [](const std::string&) {}};
  testing::InkReports reports_;
  std::atomic<int> quitting_{0};
  std::atomic<int> opened_{0};
  std::atomic<bool> failing_{false};
  int hidden_ = 0, shown_ = 0;
  testing::EmptyClipboard clipboard_;
  std::shared_ptr<PhotoImagingService> imaging_ = std::make_shared<PhotoImagingService>(*pool_, *ui_, clipboard_);
  std::filesystem::path snapshots_ = folder_ / "Snapshots";
  std::vector<std::string> openedInPhoto_;
  std::optional<ScreenInkShell> shell_;
};

TEST_F(ScreenInkShellTest, APartChosenForTheRecordingReachesTheCaptureServiceInVirtualScreenPixels) {
  ScreenCaptureService capture(
      {.WriteLog = [this](const std::string& line) { reports_.Add(&testing::InkReports::Log, line); },
       .ChoosePart = [this] { return shell_->ChoosePartOfScreen(); },
       .Ui = ui_,
       .Pool = pool_});
  std::optional<CaptureCandidate> chosen;
  // The drag, once both monitors show the choosing view and the main window is hidden.
  std::thread user([this] {
    ASSERT_TRUE(reports_.WaitUntil([this] { return reports_.Frames >= 2 && hidden_ == 1; }));
    desktop_.MoveTo(2000, 100);
    desktop_.Button(1, true);
    desktop_.MoveTo(2300, 250);
    desktop_.Button(1, false);
  });
  // What the coroutine needs comes in as arguments, not captures: the lambda is a temporary, and
  // captures would be gone with it while the task still runs.
  Run([](ScreenCaptureService& service, std::optional<CaptureCandidate>& result) -> Task<> {
    result = co_await service.ChoosePartAsync();
  }(capture, chosen));
  // Joined before the first ASSERT, as a return with the thread still joinable would terminate the
  // program.
  user.join();
  ASSERT_TRUE(chosen.has_value());
  // The drag from (2000, 100) to (2300, 250) spans 300x150. It lies on the second monitor, where x
  // would be 80 counted from that monitor's edge, so 2000 shows that the pixels are those of the
  // whole screen.
  EXPECT_EQ(chosen->Target.Part, (PixelRect{2000, 100, 300, 150}));
  EXPECT_EQ(ScreenCaptureService::Describe(chosen->Target),
            "a 300x150 part at 2000,100 of screen (screen at 0,0, 3840x1080)");
  // The window's thread posts the show after it completes the choice, so it may arrive after the
  // choice's caller resumed.
  ui_->RunUntil([this] { return shown_ >= 1; });
  EXPECT_EQ(hidden_, 1) << "the main window hides while the part is chosen";
  EXPECT_EQ(shown_, 1) << "and shows again after";
}

TEST_F(ScreenInkShellTest, ASnapshotClickedOnAMonitorIsSavedAsItsPngAndOpenedInPhoto) {
  ShowTextWindow(2880, 540, "Snapshot of monitor 2");
  // Read before the command, while nothing dims the screen yet, as the picture to compare the
  // saved file with.
  const std::optional<ScreenReadPicture> before = ScreenRead::Area(1920, 0, 1920, 1080);
  ASSERT_TRUE(before.has_value());
  shell_->Requested(ScreenInkCommand::Snapshot);
  ASSERT_TRUE(reports_.WaitFrames(2)) << "both monitors show the choosing view";
  // Any point of the second monitor would do: a click takes the whole monitor, not a part around
  // the pointer.
  desktop_.Click(2400, 300);
  // Opening in the photo editor comes after the save, so the file can be read once a path has been
  // recorded.
  ui_->RunUntil([this] { return !openedInPhoto_.empty(); });
  ASSERT_EQ(openedInPhoto_.size(), 1u);
  const std::filesystem::path saved = openedInPhoto_.front();
  EXPECT_EQ(saved.parent_path(), snapshots_);
  EXPECT_EQ(saved.filename().string().rfind("Snapshot ", 0), 0u) << saved;
  EXPECT_EQ(saved.extension(), ".png");
  const PhotoPixels picture = PhotoCodec::Decode(saved);
  ASSERT_EQ(picture.Width(), 1920);
  ASSERT_EQ(picture.Height(), 1080);
  // PNG is lossless, so the decoded pixels can be compared byte for byte with those read from the
  // screen.
  EXPECT_TRUE(*picture.Bgra() == before->Bgra) << "the whole monitor as it showed before the dim, every alpha 255";
  EXPECT_TRUE(reports_.WaitLogged("Snapshot: 1920x1080."));
  EXPECT_EQ(hidden_, 1) << "the main window hides for the choice";
  EXPECT_EQ(shown_, 1) << "and shows again with the Snapshot";
}

TEST_F(ScreenInkShellTest, TheTraysTestTextIsWrittenAndLogged) {
  // The two getters differ: Ink opens a set when there is none, as the first command here needs,
  // while Opened returns just the one that exists, or null.
  TrayCommandTargets targets{.TestRun = true,
                             .Log = [this](const std::string& line) { reports_.Add(&testing::InkReports::Log, line); },
                             .Ink = [this] { return shell_->Ink(); },
                             .OpenedInk = [this] { return shell_->Opened(); }};
  RunTrayCommand(121, targets);
  // Waits for the text to be written before the next command stops the ink.
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink test: wrote \"Hi Pelmorant\" at "));
  RunTrayCommand(4, targets);
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink: Stop, now Off"));
}

TEST_F(ScreenInkShellTest, TheTraysTextCopyReadsTheLineAroundThePointer) {
  ShowTextWindow(960, 500, "Pelmorant reads this");
  // The pointer stands at the window's centre, which is also the centre of its line of text.
  desktop_.MoveTo(960, 500);
  TrayCommandTargets targets{.TestRun = true,
                             .Log = [this](const std::string& line) { reports_.Add(&testing::InkReports::Log, line); },
                             .Ink = [this] { return shell_->Ink(); },
                             .OpenedInk = [this] { return shell_->Opened(); }};
  RunTrayCommand(122, targets);
  ui_->RunUntil([this] {
    // Held for one look at a time, so that other threads can add their lines between looks.
    std::lock_guard lock(reports_.Mutex);
    return std::any_of(reports_.Log.begin(), reports_.Log.end(),
                       [](const std::string& line) { return line.rfind("Screen text: read ", 0) == 0; });
  });
  std::lock_guard lock(reports_.Mutex);
  EXPECT_NE(std::find(reports_.Log.begin(), reports_.Log.end(), "Test: screen text read \"Pelmorant reads this\"."),
            reports_.Log.end())
      << ::testing::PrintToString(reports_.Log);
  // The 20 characters are those of "Pelmorant reads this", spaces included: 9 + 1 + 5 + 1 + 4.
  EXPECT_NE(std::find(reports_.Log.begin(), reports_.Log.end(),
                      "Screen text: read 700x160, 20 characters; Copied 1 line of text."),
            reports_.Log.end());
}

TEST_F(ScreenInkShellTest, AFailedWindowShowsWhyAndTheNextUseOpensANewSet) {
  failing_ = true;
  shell_->Command(ScreenInkCommand::Draw);
  ui_->RunUntil([this] { return vm_->ErrorMessage().has_value(); });
  EXPECT_EQ(*vm_->ErrorMessage(), "Screen Ink stopped: the frame broke (details in /logs/app.log)");
  // The failed set is dropped by the time the message shows, so the next command cannot reach it.
  EXPECT_EQ(shell_->Opened(), nullptr);
  failing_ = false;
  shell_->Command(ScreenInkCommand::Draw);
  // One opening for the set that failed and one for its successor; the command opens the new set
  // before it returns.
  EXPECT_EQ(opened_, 2);
  EXPECT_TRUE(reports_.WaitFrames(2));
}

TEST_F(ScreenInkShellTest, TheQuitClosesThenDisposesAndOpensNothingMore) {
  shell_->Command(ScreenInkCommand::Draw);
  ASSERT_TRUE(reports_.WaitFrames(2));
  // A reference of the test's own, so the set can still be commanded after the close and outlives
  // the shell's hold on it.
  const std::shared_ptr<ScreenInkSet> set = shell_->Opened();
  // Set before Close, as in a real quit; from here on Ink returns null instead of opening a set.
  quitting_ = 1;
  shell_->Close();
  EXPECT_EQ(shell_->Opened(), set) << "closed, still held";
  // A command that arrives after the close must do no harm.
  set->Command(ScreenInkCommand::Stop);
  shell_->Dispose();
  EXPECT_EQ(shell_->Opened(), nullptr);
  EXPECT_EQ(shell_->Ink(), nullptr) << "nothing opens while quitting";
  EXPECT_EQ(opened_, 1);
  // Lets the server finish the removal of the windows before the test looks for them.
  desktop_.Sync();
  EXPECT_EQ(desktop_.Ink(), std::nullopt) << "its windows are gone";
}

}  // namespace
}  // namespace pelmorant
