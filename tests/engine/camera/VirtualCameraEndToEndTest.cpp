// The camera path end to end: the engine draws the synthetic test pattern into its Output Feed,
// its virtual camera runs the real camera host, which loads the real camera library through the
// machine's registry and writes every frame it serves into a named pipe that this test reads, as
// a meeting application reads the camera.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/camera/EngineTestKit.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/live/SyntheticLiveSource.h"
#include "engine/live/SyntheticPatternReading.h"
#include "model/feed/OutputFeedHeader.h"
#include "model/feed/OutputFeedName.h"
#include "model/time/Clocks.h"
#include "platform/process/Programs.h"
#include "support/Files.h"
#include "support/IsolatedFontSettings.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Set for the copy of this program that tries to make a second camera (see OwnerProbe below).
constexpr const char* kProbeVariable = "PELMORANT_TEST_OWNER_PROBE";

// One frame as it came out of the host's sink: its pattern number (none for a placeholder or a
// torn frame), whether it is torn, and when its first bytes arrived (UTC ticks).
struct SinkFrame {
  std::optional<int> Number;
  bool Torn;
  std::int64_t Arrived;
};

// Reads whole NV12 frames from the sink pipe on its own thread until the host closes its end.
class SinkReader {
 public:
  explicit SinkReader(const fs::path& pipe) {
    if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // Opened before the host opens it for writing, so the host never waits for a reader.
    fd_ = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("open failed");
    // A larger pipe lets a frame through in few wake-ups (the unprivileged limit is 1 MiB).
    fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
    thread_ = std::jthread([this] { Read(); });
  }
  ~SinkReader() {
    thread_.join();
    close(fd_);
  }

  std::vector<SinkFrame> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

  // Waits until `count` frames came or the pipe closed (or the cap passed); the frames so far.
  std::vector<SinkFrame> WaitFor(std::size_t count) {
    WaitUntil([&] {
      std::lock_guard lock(mutex_);
      return frames_.size() >= count || closed_;
    });
    return Frames();
  }

  // Waits for the host to close the pipe (it ended); whether it did within the cap.
  bool WaitClosed() {
    return WaitUntil([&] {
      std::lock_guard lock(mutex_);
      return closed_;
    });
  }

 private:
  void Read() {
    std::vector<std::uint8_t> frame(kNv12FrameBytes);
    std::size_t filled = 0;
    std::int64_t arrived = 0;
    pollfd readable{.fd = fd_, .events = POLLIN, .revents = 0};
    // Ends when the host closes its end, or after a minute without bytes.
    while (poll(&readable, 1, 60'000) > 0) {
      const ssize_t n = read(fd_, frame.data() + filled, frame.size() - filled);
      if (n == 0) break;
      if (n < 0) continue;
      if (filled == 0) arrived = UtcNowTicks();
      filled += static_cast<std::size_t>(n);
      if (filled < frame.size()) continue;
      const SinkFrame done{WholePatternNumber(frame), TornPattern(frame), arrived};
      filled = 0;
      std::lock_guard lock(mutex_);
      frames_.push_back(done);
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  int fd_ = -1;
  std::mutex mutex_;
  std::vector<SinkFrame> frames_;
  bool closed_ = false;
  std::jthread thread_;
};

// When each pattern number the engine wrote appeared in the Output Feed (UTC ticks): the squares
// are read under the feed's sequence counter every millisecond, far more often than the engine
// writes. (The header's timestamp is the Live Source's capture time, not the write.)
class FeedWriteTimes {
 public:
  explicit FeedWriteTimes(const std::string& feedName) {
    thread_ = std::jthread([this, feedName](std::stop_token stop) {
      WaitableTimer timer;
      std::optional<MappedOutputFeed> feed;
      std::vector<std::uint8_t> squares(std::size_t(64) * kNv12Pitch);
      while (!stop.stop_requested()) {
        if (!feed) {
          if (auto section = SharedSection::Open(feedName, SharedAccess::ReadOnly)) {
            feed.emplace(std::move(*section), SharedAccess::ReadOnly);
          }
        }
        if (feed) Sample(feed->Span().data(), squares);
        timer.Wait(10'000);
      }
    });
  }

  std::optional<std::int64_t> Of(int number) {
    std::lock_guard lock(mutex_);
    const auto found = times_.find(number);
    if (found == times_.end()) return std::nullopt;
    return found->second;
  }

 private:
  void Sample(const std::uint8_t* base, std::vector<std::uint8_t>& squares) {
    const std::int64_t now = UtcNowTicks();
    const std::uint64_t before = OutputFeedHeader::Sequence(base).load(std::memory_order_acquire);
    std::copy_n(base + OutputFeedLayout::kLumaOffset, squares.size(), squares.begin());
    std::atomic_thread_fence(std::memory_order_acquire);
    if (before % 2 != 0 || before == 0 ||
        OutputFeedHeader::Sequence(base).load(std::memory_order_relaxed) != before) {
      return;
    }
    const int number = SquaresNumber(squares);
    std::lock_guard lock(mutex_);
    times_.try_emplace(number, now);
  }

  std::mutex mutex_;
  std::unordered_map<int, std::int64_t> times_;
  std::jthread thread_;
};

// The CPU time a process used so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 13; ++i) fields >> field;  // state .. majflt
  std::uint64_t user = 0, system = 0;
  fields >> user >> system;
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

// A machine in a temporary folder: the machine's registry holds the built camera library (the
// host registers it) and a private runtime folder holds the owner marker and the host's pid file.
class VirtualCameraEndToEndTest : public ::testing::Test {
 protected:
  VirtualCameraEndToEndTest() {
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all);
  }

  fs::path Runtime() const { return root_ / "run"; }

  // What a second camera made in another process came to: a copy of this test program runs the
  // probe below, which writes "refused: " + the message, or "created".
  std::string CreateInAnotherProcess() const {
    const fs::path outcome = root_ / "probe-outcome";
    fs::remove(outcome);
    RunProgram(CurrentProgram(), {"--gtest_filter=VirtualCameraOwnerProbe.*"});
    return fs::exists(outcome) ? ReadText(outcome) : "no outcome";
  }

  const TempFolder root_;
  const ScopedEnvironment environment_{{"PELMORANT_SYSTEM_CONFIG", (root_ / "etc").string()},
                                       {kProbeVariable, (root_ / "run").string()},
                                       ChildLeakCheckOptions()};
  IsolatedFontSettings fonts_;
};

TEST_F(VirtualCameraEndToEndTest, TheHostServesTheEnginesFramesInOrderWholeAndEndsWithTheEngine) {
  ASSERT_EQ(RunProgram(PELMORANT_CAMERA_HOST, {"--register", PELMORANT_CAMERA_LIBRARY}), 0);
  // The run lasts 3 s; PELMORANT_CAMERA_PATH_SECONDS asks for longer, to measure.
  const char* secondsText = std::getenv("PELMORANT_CAMERA_PATH_SECONDS");
  const int seconds = secondsText ? std::max(3, std::atoi(secondsText)) : 3;

  SinkReader sink(root_ / "sink");
  LogLines log;
  EngineOptions options = TestOptions(root_);
  options.SectionName = OutputFeedName::New();
  options.CreateVirtualCamera = true;
  FeedWriteTimes feedWrites(*options.SectionName);
  EngineServices services;
  services.CreateVirtualCamera = VirtualCamera::Factory(
      {.Program = PELMORANT_CAMERA_HOST, .ExtraArguments = {"--sink", (root_ / "sink").string()}, .RuntimeFolder = Runtime()});
  auto started = PelmorantEngine::StartAsync(options, std::make_shared<SyntheticLiveSource>(), log.Callback(), services);
  ASSERT_NE(started.Engine, nullptr) << started.Error.value_or("");

  // Until the engine's first frame reaches it the host serves placeholders; measure from there.
  ASSERT_TRUE(WaitUntil([&] {
    const auto frames = sink.Frames();
    return std::any_of(frames.begin(), frames.end(), [](const SinkFrame& f) { return f.Number.has_value(); });
  }));
  pid_t host = 0;
  std::istringstream(ReadText(Runtime() / VirtualCamera::HostPidFileName)) >> host;
  const double cpuBefore = CpuSeconds(host);
  const std::int64_t measureStart = MonotonicTicks();
  const std::size_t before = sink.Frames().size();
  sink.WaitFor(before + std::size_t(seconds) * 30);
  const double cpuSeconds = CpuSeconds(host) - cpuBefore;
  const double wallSeconds = double(MonotonicTicks() - measureStart) / 1e7;

  EXPECT_EQ(CreateInAnotherProcess(), "refused: another Pelmorant (or Pelmorant.Host) in this session is already running it");

  started.Engine->DisposeAsync().Wait();
  EXPECT_TRUE(sink.WaitClosed()) << "the engine's shutdown ends the host";
  EXPECT_FALSE(fs::exists(Runtime() / VirtualCamera::OwnerMarkerName));
  EXPECT_FALSE(fs::exists(Runtime() / VirtualCamera::HostPidFileName));
  EXPECT_EQ(CreateInAnotherProcess(), "created");

  // From the first pattern frame on, no frame is torn and the pattern frames are never older than
  // the one before; a number seen for the first time gives one latency figure. The host serves a
  // placeholder in between when the feed went stale or stayed busy through both of its reads,
  // which a loaded machine can bring about.
  const std::vector<SinkFrame> frames = sink.Frames();
  const auto first = std::find_if(frames.begin(), frames.end(), [](const SinkFrame& f) { return f.Number; });
  ASSERT_NE(first, frames.end());
  int torn = 0, placeholders = 0, backwards = 0, distinct = 1;
  std::vector<double> latenciesMs;
  int last = *first->Number;
  for (auto frame = first + 1; frame != frames.end(); ++frame) {
    if (!frame->Number) {
      ++(frame->Torn ? torn : placeholders);
      continue;
    }
    backwards += *frame->Number < last;
    if (*frame->Number > last) {
      ++distinct;
      if (const auto written = feedWrites.Of(*frame->Number)) {
        latenciesMs.push_back(double(frame->Arrived - *written) / 10'000.0);
      }
    }
    last = *frame->Number;
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_GT(distinct, 10);
  std::printf(
      "camera path: %zu frames in %.1f s, %d distinct, %d placeholders; feed write -> sink write min %.1f ms, median %.1f ms, p99 "
      "%.1f ms over %zu frames; host CPU %.1f%% of one core\n",
      std::size_t(frames.end() - first), wallSeconds, distinct, placeholders, Percentile(latenciesMs, 0), Percentile(latenciesMs, 0.5),
      Percentile(latenciesMs, 0.99), latenciesMs.size(), 100.0 * cpuSeconds / wallSeconds);
}

// Run only as the other process of the test above: tries to make the camera in the runtime
// folder the variable names, with a host that ends at once, and writes the outcome beside it.
TEST(VirtualCameraOwnerProbe, CreatesTheCameraInThisProcess) {
  const char* runtime = std::getenv(kProbeVariable);
  if (!runtime) GTEST_SKIP() << "runs as the other process of the end-to-end test";
  const fs::path outcome = fs::path(runtime).parent_path() / "probe-outcome";
  try {
    VirtualCamera::Create(OutputFeedName::New(), {.Program = "/bin/true", .ExtraArguments = {}, .RuntimeFolder = runtime})
        ->Dispose();
    WriteText(outcome, "created");
  } catch (const CameraOwnedElsewhereException& error) {
    WriteText(outcome, std::string("refused: ") + error.what());
  }
}

}  // namespace
}  // namespace pelmorant
