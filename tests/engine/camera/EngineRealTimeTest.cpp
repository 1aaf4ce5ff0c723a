// The engine running in real time with a source that sends 30 numbered frames a second, seen
// by a reader in another process the way the camera media source reads the Output Feed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/camera/EngineTestKit.h"
#include "model/feed/OutputFeedName.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

using namespace testing;

// What the reading process saw.
struct ReaderReport {
  // Fresh reads can outnumber frames: 100 reads a second of a 30-a-second source see the same
  // frame about three times.
  int FreshReads = 0;
  int DistinctFrames = 0;
  int OutOfOrder = 0;
  // Fresh reads whose picture gave no readable frame number.
  int Torn = 0;
};

// A child process that reads the named feed 100 times a second for `seconds` and reports.
class ReaderProcess {
 public:
  // The child must be forked before the engine starts: fork copies only the calling thread, so a
  // lock held by an engine thread at that moment would stay locked in the child forever.
  ReaderProcess(const std::string& feedName, int seconds) {
    int report[2];
    if (pipe(report) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(report[0]);
      const ReaderReport result = Read(feedName, seconds);
      const bool written = write(report[1], &result, sizeof result) == sizeof result;
      // Ends the child here, so it neither returns into the test body nor runs exit handlers
      // inherited from the parent.
      _exit(written ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies without reporting gives Wait an end of
    // file instead of blocking it forever.
    close(report[1]);
    report_ = report[0];
  }

  ReaderReport Wait() {
    ReaderReport result;
    const bool complete = read(report_, &result, sizeof result) == sizeof result;
    close(report_);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (!complete) ADD_FAILURE() << "the reader process did not report";
    return result;
  }

 private:
  static ReaderReport Read(const std::string& feedName, int seconds) {
    ReaderReport report;
    WaitableTimer timer;
    std::optional<FeedView> feed;
    // The 10 s on top cover the engine's start, which happens only after the fork.
    const std::int64_t end = MonotonicTicks() + (seconds + 10) * kTicksPerSecond;
    while (!(feed && feed->Open()) && MonotonicTicks() < end) {
      // A view that did not open is replaced by a new one every 10 ms until the engine has created
      // the feed.
      feed.emplace(feedName);
      timer.Wait(100'000);
    }
    if (!feed->Open()) return report;
    const std::int64_t stop = MonotonicTicks() + seconds * kTicksPerSecond;
    int last = -1;
    while (MonotonicTicks() < stop) {
      const auto frame = feed->Read(UtcNowTicks());
      if (frame.Status == FrameReadStatus::Fresh) {
        ++report.FreshReads;
        if (!frame.Seed) {
          ++report.Torn;
        } else if (*frame.Seed != last) {
          // Adds 1 when the number went back. Frames 5, 4, 5 give OutOfOrder 1 and DistinctFrames
          // 3, since each change of number counts; starting at -1 keeps the first frame in order.
          report.OutOfOrder += *frame.Seed < last;
          ++report.DistinctFrames;
          last = *frame.Seed;
        }
      }
      timer.Wait(100'000);
    }
    return report;
  }

  pid_t pid_ = -1;
  int report_ = -1;
};

TEST(EngineRealTimeTest, AReaderInAnotherProcessSeesFreshWholeFramesAdvancingInOrder) {
  TempFolder folder;
  LogLines log;
  EngineOptions options = TestOptions(folder);
  // The name is chosen up front because the child needs it before the engine exists.
  options.SectionName = OutputFeedName::New();
  ReaderProcess reader(*options.SectionName, 3);

  auto result = PelmorantEngine::StartAsync(options, std::make_shared<PacedPatternSource>(), log.Callback());
  ASSERT_NE(result.Engine, nullptr);
  const ReaderReport report = reader.Wait();
  result.Engine->DisposeAsync().Wait();

  EXPECT_EQ(report.Torn, 0);
  EXPECT_EQ(report.OutOfOrder, 0);
  // Three seconds at 30 frames a second offer about 90 frames; the low bound leaves room for a
  // loaded machine.
  EXPECT_GT(report.DistinctFrames, 10);
  std::printf("reader: %d fresh reads, %d distinct frames in 3 s (%.1f frames a second)\n", report.FreshReads,
              report.DistinctFrames, report.DistinctFrames / 3.0);
}

}  // namespace
}  // namespace pelmorant
