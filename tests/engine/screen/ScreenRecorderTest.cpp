/*
 * Drives the screen recorder without a display, encoder or real clock, and checks its start
 * checks, pacing, queue limit and ways of stopping. ScriptedScreen supplies the clock, the waits,
 * the capture target and the writers. A test starts a recording, moves the clock with MoveTo,
 * hands over a picture with Capture and reads back the frames that the writer noted. Release has
 * to come before a stop, or the pacing thread stays asleep in its scripted wait. One mutex and one
 * condition variable link the test's thread with the recorder's threads.
 */
#include "engine/screen/ScreenRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::TempFolder;

// The clock does not start at zero, so frame times that begin at 0 prove that the recorder
// subtracts its start.
constexpr std::int64_t kRecorderTestOrigin = 1'000'000'000;
// The clock runs at 10,000,000 ticks a second. Integer division gives 333333 ticks, and the tests
// count in whole multiples of this rounded period.
constexpr std::int64_t kRecorderTestPeriod = 10'000'000 / 30;
constexpr auto kRecorderTestCap = std::chrono::seconds(60);

// The recorder's world for one test: a scripted clock that moves only when told, a capture
// target whose pictures the test hands over, writers that note what they are given, and the log.
class ScriptedScreen {
 public:
  struct Written {
    std::int64_t Time;
    std::int64_t Duration;
  };

  class Writer final : public IScreenWriter {
   public:
    explicit Writer(ScriptedScreen& screen) : screen_(screen) {}
    // Notes a frame, or throws in its place. The failure index is compared with the number of
    // frames already noted, so failAtFrame_ = 5 lets frames 0 to 4 through and fails the sixth
    // call, which leaves no entry.
    void WriteVideo(const Nv12Image&, std::int64_t time, std::int64_t duration) override {
      std::unique_lock lock(screen_.mutex_);
      screen_.writing_ = true;
      screen_.changed_.notify_all();
      // The wait gives up the mutex, so while a write is held the test can still move the clock
      // and the pacing thread can still read it.
      screen_.changed_.wait(lock, [this] { return !screen_.holdWrites_; });
      if (screen_.failAtFrame_ && std::int64_t(screen_.frames_.size()) == *screen_.failAtFrame_) {
        throw std::runtime_error("disk on fire");
      }
      screen_.frames_.push_back({time, duration});
      screen_.changed_.notify_all();
    }
    void WriteAudio(std::span<const std::int16_t>, std::int64_t) override {}
    void Finish() override {
      std::lock_guard lock(screen_.mutex_);
      ++screen_.finished_;
    }
    std::string Encoder() const override { return "software (fake)"; }
    std::string RateControl() const override { return "rate control mode 1, mean 1, max 1"; }

   private:
    ScriptedScreen& screen_;
  };

  explicit ScriptedScreen(const TempFolder& folder) : path_(folder / "screen.mp4") {}

  ScreenRecordingOptions Options() const {
    ScreenRecordingOptions options;
    options.Path = path_.string();
    options.FramesPerSecond = 30;
    options.BitsPerSecond = 1'000'000;
    // 2^40 bytes is far above the recorder's limit, so the disk check passes unless a test
    // replaces this function.
    options.ReadFreeSpace = [] { return std::int64_t{1} << 40; };
    return options;
  }

  ScreenCaptureTarget Target() {
    // Size and minimised state are read when called, so a test can change the fields after the
    // screen is built and before Start.
    return ScreenCaptureTarget{.Size = [this] { return size_; },
                               .IsMinimised = [this] { return minimised_; },
                               .StartFrames = [this](CaptureFrameOptions options) -> std::shared_ptr<void> {
                                 std::lock_guard lock(mutex_);
                                 frameOptions_ = std::move(options);
                                 // A shared_ptr with a custom deleter runs it even for a null
                                 // pointer. The recorder letting go of its last copy therefore
                                 // sets sessionEnded_.
                                 return std::shared_ptr<void>(nullptr, [this](void*) {
                                   std::lock_guard lock(mutex_);
                                   sessionEnded_ = true;
                                 });
                               }};
  }

  ScreenRecorderSeams Seams() {
    ScreenRecorderSeams seams;
    seams.Clock = PerformanceClock{[this] {
                                     std::lock_guard lock(mutex_);
                                     return now_;
                                   },
                                   10'000'000};
    // The pacing thread waits until the test moves the clock or lets it run out.
    seams.Wait = [this](std::int64_t) {
      // Half of the handshake with MoveTo: it publishes the time at which the thread went to
      // sleep, then sleeps until the clock differs from it. The requested wait is ignored. Once
      // released_ is set it returns at once and the clock stands still.
      std::unique_lock lock(mutex_);
      waitingAt_ = now_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return now_ != waitingAt_ || released_; });
      // Cleared on waking, so an empty value means that the pacing thread is not in a wait.
      waitingAt_.reset();
    };
    seams.Writers = [this](const ScreenWriterRequest& request, bool hardware) -> std::unique_ptr<IScreenWriter> {
      std::lock_guard lock(mutex_);
      // Noted before any refusal, so refused attempts count too: hardware refused and software
      // accepted leaves two requests.
      requests_.push_back(request);
      if (hardware && refuseHardware_) {
        // The refused hardware attempt creates the file and removes it again, so the path is free
        // when the software writer is tried.
        std::ofstream(request.Path) << "x";
        std::filesystem::remove(request.Path);
        throw std::runtime_error("no hardware here");
      }
      if (!hardware && refuseSoftware_) throw std::runtime_error("no software either");
      // The accepted writer leaves an empty file, which lets tests see whether the recorder keeps
      // or deletes it.
      std::ofstream(request.Path) << "";
      return std::make_unique<Writer>(*this);
    };
    return seams;
  }

  ScreenRecordingStartResult Start(const ScreenRecordingOptions& options) {
    return ScreenRecorder::Start(
        Target(), options,
        [this](const std::string& line) {
          std::lock_guard lock(mutex_);
          log_.push_back(line);
        },
        Seams());
  }

  // Moves the clock to origin + `ticks` and waits until the pacing thread has ticked and waits
  // again, or the recording has stopped (a failing write can stop it before the next wait).
  void MoveTo(std::int64_t ticks) {
    std::unique_lock lock(mutex_);
    // MoveTo(0) sets the clock to the value it starts with, so the call then just waits for the
    // pacing thread to reach its first wait.
    now_ = kRecorderTestOrigin + ticks;
    changed_.notify_all();
    // After a real move waitingAt_ still holds the old time, so the condition cannot hold until
    // the thread has woken, done its tick and gone back to waiting at the new time.
    ASSERT_TRUE(
        changed_.wait_for(lock, kRecorderTestCap, [&] { return waitingAt_ == now_ || !stopped_.empty(); }));
  }

  // Hands over one all-grey picture of the target's size on the test's thread.
  void Capture() {
    std::vector<std::uint8_t> bgra(4 * std::size_t(size_.Width) * std::size_t(size_.Height), 128);
    CaptureFrame frame{.Bgra = bgra, .Size = size_, .Time = now_};
    CaptureFrameOptions options;
    {
      // The callbacks are copied under the lock and called after it is released. The scripted
      // clock takes the same mutex, which is not recursive, so a callback that read the clock
      // under the lock would deadlock.
      std::lock_guard lock(mutex_);
      options = frameOptions_;
    }
    options.Frame(frame);
  }

  // Plays the part of the captured item closing. Start must have run first, since it is
  // StartFrames that stores the callback.
  void Close() { frameOptions_.Closed(); }

  // Lets the pacing thread run freely, so that a stop can end it.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  bool WaitForFrames(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kRecorderTestCap, [&] { return frames_.size() >= count; });
  }

  std::vector<Written> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // Notes every Stopped text of `recorder`.
  void Follow(ScreenRecorder& recorder) {
    // Call this before anything can stop the recording. The notification also wakes MoveTo, which
    // would otherwise wait for a tick that a stopped recording no longer makes.
    recorder.Stopped().Subscribe([this](const std::string& text) {
      std::lock_guard lock(mutex_);
      stopped_.push_back(text);
      changed_.notify_all();
    });
  }

  bool WaitStopped() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kRecorderTestCap, [&] { return !stopped_.empty(); });
  }

  std::vector<std::string> StoppedTexts() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  std::filesystem::path path_;
  CaptureSize size_{320, 200};
  bool minimised_ = false;
  bool refuseHardware_ = false;
  bool refuseSoftware_ = false;
  std::optional<std::int64_t> failAtFrame_;
  bool holdWrites_ = false;
  bool writing_ = false;
  bool sessionEnded_ = false;
  int finished_ = 0;
  std::vector<ScreenWriterRequest> requests_;
  // Guards the state shared with the recorder's threads, and goes with changed_, which is
  // signalled when a frame is noted, a wait begins, the clock moves or the recording stops.
  std::mutex mutex_;
  std::condition_variable changed_;

 private:
  std::int64_t now_ = kRecorderTestOrigin;
  std::optional<std::int64_t> waitingAt_;
  bool released_ = false;
  CaptureFrameOptions frameOptions_;
  std::vector<Written> frames_;
  std::vector<std::string> log_;
  std::vector<std::string> stopped_;
};

bool EndsWith(const std::string& text, const std::string& end) {
  // The length is tested first because the subtraction is unsigned and would wrap for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Change spoils one thing in otherwise valid options or in the screen; Error is the exact text
// that Start must then give.
struct StartCheckCase {
  const char* Name;
  std::function<void(ScreenRecordingOptions&, ScriptedScreen&)> Change;
  std::string Error;
  ScreenRecordingStartFailure Failure = ScreenRecordingStartFailure::Other;
};

TEST(ScreenRecorderTest, StartChecksRefuseInOrder) {
  TempFolder folder;
  const std::string missing = (folder / "no-folder" / "a.mp4").string();
  const std::string existing = (folder / "there.mp4").string();
  std::ofstream(existing) << "x";
  const std::vector<StartCheckCase> cases = {
      {"empty path", [](auto& o, auto&) { o.Path = " \t"; }, "No file was given for the screen recording."},
      {"no frames", [](auto& o, auto&) { o.FramesPerSecond = 0; }, "Frames per second must be 1 to 240, not 0."},
      {"too many frames", [](auto& o, auto&) { o.FramesPerSecond = 241; },
       "Frames per second must be 1 to 240, not 241."},
      {"no bits", [](auto& o, auto&) { o.BitsPerSecond = 0; }, "The bitrate must be above zero."},
      // The free space is never read for a missing folder.
      {"missing folder",
       [&](auto& o, auto&) {
         o.Path = missing;
         o.ReadFreeSpace = []() -> std::int64_t { throw std::logic_error("read the free space"); };
       },
       "The folder for " + missing + " does not exist."},
      {"existing file", [&](auto& o, auto&) { o.Path = existing; },
       existing + " already exists; a screen recording never replaces a file."},
      {"minimised", [](auto&, auto& s) { s.minimised_ = true; },
       "The window is minimized. Restore it, then start recording."},
      {"part off the display",
       [](auto& o, auto&) {
         // The source is 320 x 200, so a part that begins at (400, 300) has no pixel in common
         // with it.
         o.Part = PixelRect{400, 300, 50, 50};
       },
       "The chosen part is not on the display."},
      {"empty item",
       [](auto&, auto& s) {
         s.size_ = CaptureSize{0, 0};
       },
       "Cannot record a source of size 0x0."},
  };
  for (const auto& c : cases) {
    // A new screen for each case keeps one case's changes and writer requests out of the next.
    ScriptedScreen screen(folder);
    auto options = screen.Options();
    c.Change(options, screen);
    const auto started = screen.Start(options);
    EXPECT_EQ(started.Error, c.Error) << c.Name;
    EXPECT_EQ(started.Failure, c.Failure) << c.Name;
    EXPECT_EQ(started.Value, nullptr) << c.Name;
    EXPECT_TRUE(screen.requests_.empty()) << c.Name << ": no writer is made";
  }
  ScriptedScreen screen(folder);
  auto options = screen.Options();
  // One byte under 1 GiB is refused, and the text rounds down: (2^30 - 1) / 2^20 gives 1023 MB.
  options.ReadFreeSpace = [] { return (std::int64_t{1} << 30) - 1; };
  const auto low = screen.Start(options);
  EXPECT_EQ(low.Failure, ScreenRecordingStartFailure::DiskSpace);
  EXPECT_TRUE(low.Error && low.Error->starts_with("Not enough disk space to record: 1023 MB free on ")) << *low.Error;
  // A target with none of its functions set is how an unsupported desktop is expressed.
  const auto unsupported = ScreenRecorder::Start(ScreenCaptureTarget{}, screen.Options(), nullptr, screen.Seams());
  EXPECT_EQ(unsupported.Error, "Screen capture is not supported on this desktop.");
}

TEST(ScreenRecorderTest, BothWritersRefusedGiveOneTextAndNoFile) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  screen.refuseHardware_ = true;
  screen.refuseSoftware_ = true;
  const auto started = screen.Start(screen.Options());
  // The last attempt's reason leads and the hardware reason follows in brackets, so neither is
  // lost.
  EXPECT_EQ(started.Error,
            "Could not start the software encoder: no software either (hardware attempt: Could not start the hardware "
            "encoder: no hardware here)");
  EXPECT_FALSE(std::filesystem::exists(screen.path_));
}

// A first capture 1 s after the start covers the video from 0; a 5 s stall then gives one entry
// of 61 frames (60 owed by the 2 s cap, plus its own); the summary ends where the video ends.
TEST(ScreenRecorderTest, PacingCoversTheStartAndCapsAStall) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  screen.refuseHardware_ = true;
  auto started = screen.Start(screen.Options());
  ASSERT_TRUE(started.Ok()) << *started.Error;
  EXPECT_FALSE(std::filesystem::exists(screen.path_) && screen.requests_.size() != 2);
  ASSERT_EQ(screen.requests_.size(), 2u);
  EXPECT_EQ(screen.requests_[1].Size, (PixelSize{320, 200}));
  screen.MoveTo(0);
  screen.Capture();
  // The tick at 0 ran before the picture was handed over, so this is the first tick with something
  // to write. It fills slots 0 to 30, which makes 31 frames.
  screen.MoveTo(30 * kRecorderTestPeriod);
  ASSERT_TRUE(screen.WaitForFrames(31));
  // 150 periods pass in one jump. With 61 frames allowed, slots 120 to 180 are written and slots
  // 31 to 119 stay empty, for 31 + 61 = 92 frames in all.
  screen.MoveTo(180 * kRecorderTestPeriod);
  ASSERT_TRUE(screen.WaitForFrames(92));
  const auto frames = screen.Frames();
  for (std::size_t i = 0; i < 31; ++i) EXPECT_EQ(frames[i].Time, std::int64_t(i) * kRecorderTestPeriod) << i;
  for (std::size_t i = 31; i < 92; ++i) {
    // Frame 31 lands on slot 120 and frame 91 on slot 180: the gap falls at the start of the
    // stall, and the video catches up with the clock.
    EXPECT_EQ(frames[i].Time, (120 + std::int64_t(i) - 31) * kRecorderTestPeriod) << i;
    EXPECT_EQ(frames[i].Duration, kRecorderTestPeriod);
  }
  screen.Release();
  const auto stopped = started.Value->Stop();
  ASSERT_TRUE(stopped.Ok()) << *stopped.Error();
  EXPECT_EQ(stopped.Value().FramesWritten, 92);
  // The last frame starts at slot 180 and lasts one period, so the video ends at 181 periods,
  // although just 92 frames were written.
  EXPECT_EQ(stopped.Value().Duration.count(), 181 * kRecorderTestPeriod);
  EXPECT_EQ(stopped.Value().Encoder, "software (fake)");
  EXPECT_EQ(screen.finished_, 1);
  EXPECT_TRUE(started.Value->HasStopped());
  EXPECT_EQ(started.Value->Elapsed(), stopped.Value().Duration);
  EXPECT_EQ(started.Value->Stop().Value(), stopped.Value()) << "a later Stop gives the stored result";
  const auto log = screen.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Screen recording stopped: 92 frames (1 repeats, 0 captures superseded, 149 ticks skipped, "
                            "0 ticks dropped at the writer)"),
            std::string::npos)
      << log.back();
}

TEST(ScreenRecorderTest, ANinthQueuedEntryIsDroppedAndCoveredByTheNext) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  auto started = screen.Start(screen.Options());
  ASSERT_TRUE(started.Ok()) << *started.Error;
  {
    std::lock_guard lock(screen.mutex_);
    // Set before the first picture, so the very first write is already held.
    screen.holdWrites_ = true;
  }
  screen.MoveTo(0);
  screen.Capture();
  // The writer holds the first entry (two frames: it covers the tick at 0); eight more fill the
  // queue and the tenth tick is dropped.
  screen.MoveTo(kRecorderTestPeriod);
  {
    // The writer must have taken the first entry before more are made. Otherwise that entry could
    // still sit in the queue, and an earlier tick than the tenth would be dropped.
    std::unique_lock lock(screen.mutex_);
    ASSERT_TRUE(screen.changed_.wait_for(lock, kRecorderTestCap, [&] { return screen.writing_; }));
  }
  // Ticks 2 to 9 fill the eight places, and tick 10 finds the queue full.
  for (int tick = 2; tick <= 10; ++tick) screen.MoveTo(tick * kRecorderTestPeriod);
  {
    std::lock_guard lock(screen.mutex_);
    screen.holdWrites_ = false;
    screen.changed_.notify_all();
  }
  // Two frames from the held entry and eight from the queue make ten, in slots 0 to 9.
  ASSERT_TRUE(screen.WaitForFrames(10));
  // Tick 11 also covers slot 10, which was dropped, so two more frames bring the count to 12 and
  // the times below have no gap.
  screen.MoveTo(11 * kRecorderTestPeriod);
  ASSERT_TRUE(screen.WaitForFrames(12));
  const auto frames = screen.Frames();
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].Time, std::int64_t(i) * kRecorderTestPeriod) << i;
  screen.Release();
  const auto stopped = started.Value->Stop();
  ASSERT_TRUE(stopped.Ok());
  EXPECT_EQ(stopped.Value().FramesWritten, 12);
  EXPECT_NE(screen.Log().back().find("1 ticks dropped at the writer"), std::string::npos) << screen.Log().back();
}

TEST(ScreenRecorderTest, NoFramesAndNoSoundDeleteTheFile) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  auto started = screen.Start(screen.Options());
  ASSERT_TRUE(started.Ok());
  EXPECT_TRUE(std::filesystem::exists(screen.path_));
  // No picture was handed over, so there is nothing to write when the recording is stopped.
  screen.Release();
  const auto stopped = started.Value->Stop();
  EXPECT_EQ(stopped.Error(), "No screen frames were captured, so nothing was saved.");
  EXPECT_FALSE(std::filesystem::exists(screen.path_));
  // By the time Stop returns, the recorder has also let go of the capture session.
  EXPECT_TRUE(screen.sessionEnded_);
}

// A write failure at frame 5 stops the recording once; the five frames stay and the Stopped text
// names the failure once.
TEST(ScreenRecorderTest, AWriteFailureStopsOnceAndKeepsWhatWasWritten) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  screen.failAtFrame_ = 5;
  auto started = screen.Start(screen.Options());
  ASSERT_TRUE(started.Ok());
  screen.Follow(*started.Value);
  screen.MoveTo(0);
  screen.Capture();
  screen.MoveTo(5 * kRecorderTestPeriod);  // one entry of six frames: the sixth write fails
  screen.Release();
  ASSERT_TRUE(screen.WaitStopped());
  const auto texts = screen.StoppedTexts();
  const auto stopped = started.Value->Stop();
  ASSERT_FALSE(stopped.Ok());
  // Five frames at 30 a second are 0.17 s, shown as 0.2.
  EXPECT_EQ(*stopped.Error(), "Writing the file failed after 5 frames: disk on fire The 0.2 s before it were kept in " +
                                  screen.path_.string() + ".");
  // The event text is the same as the error that Stop gives later, and it is raised once.
  EXPECT_EQ(texts, std::vector<std::string>{*stopped.Error()});
  EXPECT_EQ(screen.Frames().size(), 5u);
  EXPECT_TRUE(std::filesystem::exists(screen.path_));
}

// Closing the item stops the recording once with what was saved; a later Stop gives the same summary.
TEST(ScreenRecorderTest, AClosedItemStopsOnceWithTheSavedSeconds) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  auto started = screen.Start(screen.Options());
  ASSERT_TRUE(started.Ok());
  screen.Follow(*started.Value);
  screen.MoveTo(0);
  screen.Capture();
  // Slots 0 to 14 are filled, 15 frames or 0.5 s, which is the figure in the Stopped text.
  screen.MoveTo(14 * kRecorderTestPeriod);
  ASSERT_TRUE(screen.WaitForFrames(15));
  screen.Release();
  screen.Close();
  ASSERT_TRUE(screen.WaitStopped());
  const auto texts = screen.StoppedTexts();
  const auto stopped = started.Value->Stop();
  ASSERT_TRUE(stopped.Ok());
  EXPECT_EQ(stopped.Value().Duration.count(), 15 * kRecorderTestPeriod);
  EXPECT_EQ(texts, std::vector<std::string>{"The recorded window or display closed. Saved 0.5 s to " +
                                            screen.path_.string() + "."});
}

TEST(ScreenRecorderTest, LowFreeSpaceStopsOnceWithTheRunningLowMessage) {
  TempFolder folder;
  ScriptedScreen screen(folder);
  auto options = screen.Options();
  // Shared, so that copies of the function count together, and atomic because the later reads may
  // come from another thread.
  auto reads = std::make_shared<std::atomic<int>>(0);
  // The first read belongs to the start check and passes; from the second on there are 1000 bytes
  // free, so the running check stops the recording.
  options.ReadFreeSpace = [reads]() -> std::int64_t { return reads->fetch_add(1) == 0 ? std::int64_t{1} << 40 : 1000; };
  auto started = screen.Start(options);
  ASSERT_TRUE(started.Ok());
  screen.Follow(*started.Value);
  screen.Release();
  ASSERT_TRUE(screen.WaitStopped());
  const auto texts = screen.StoppedTexts();
  // Stopping again after the recorder has stopped itself must not raise the event a second time.
  started.Value->Stop();
  ASSERT_EQ(screen.StoppedTexts().size(), 1u);
  EXPECT_TRUE(EndsWith(texts[0], "No screen frames were captured, so nothing was saved.")) << texts[0];
}

}  // namespace
}  // namespace pelmorant
