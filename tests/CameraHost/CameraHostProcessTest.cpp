// The pelmorant-camera-host program as the virtual camera runs it: a separate process that loads
// the registered camera library and writes every frame to a named pipe that this test reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Pelmorant.Camera/Placeholder.h"
#include "engine/feed/OutputFeedSection.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "model/feed/CameraIdentity.h"
#include "platform/com/ComRegistration.h"
#include "platform/registry/Registry.h"
#include "support/ForkedFeedWriter.h"
#include "support/IsolatedFontSettings.h"
#include "support/PatternFrames.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ForkedWriter;
using testing::PatternFrames;

// The host started with its arguments, as the virtual camera starts it.
class HostProcess : public testing::SpawnedProgram {
 public:
  explicit HostProcess(const std::vector<std::string>& arguments)
      : SpawnedProgram(PELMORANT_CAMERA_HOST, arguments) {}
};

// The read end of the host's pipe. Opened for reading and writing, so it never reports an end
// of file while the host has not opened it yet.
class PipeReader {
 public:
  explicit PipeReader(const std::filesystem::path& pipe) : fd_(open(pipe.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~PipeReader() { close(fd_); }

  // Reads what the pipe holds, waiting at most 100 ms for it.
  void Drain() {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      std::vector<std::uint8_t> bytes(1 << 16);
      [[maybe_unused]] const ssize_t count = read(fd_, bytes.data(), bytes.size());
    }
  }

  // Reads one whole frame; false when none came before `deadline` or the host is gone.
  bool ReadFrame(std::vector<std::uint8_t>& frame, const HostProcess& host, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < frame.size()) {
      if (Clock::now() > deadline || !host.Running()) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const ssize_t count = read(fd_, frame.data() + done, frame.size() - done);
      if (count > 0) done += static_cast<std::size_t>(count);
    }
    return true;
  }

 private:
  int fd_;
};

class CameraHostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered as the camera installation registers it, in this test's machine registry.
    ASSERT_EQ(HostProcess({"--register", PELMORANT_CAMERA_LIBRARY}).Wait(), 0);
    ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
  }

  bool Shows(const std::vector<std::uint8_t>& frame, FrameReadStatus status) {
    const auto placeholder = Placeholder::For(status);
    return std::equal(placeholder.begin(), placeholder.end(), frame.begin());
  }

  // Reads frames until one is the placeholder for `status`.
  bool WaitForPlaceholder(PipeReader& reader, const HostProcess& host, FrameReadStatus status) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (reader.ReadFrame(frame_, host, deadline)) {
      if (Shows(frame_, status)) return true;
    }
    return false;
  }

  testing::TempFolder folder_;
  const testing::ScopedEnvironment environment_{{"PELMORANT_SYSTEM_CONFIG", (folder_ / "etc").string()},
                                                testing::ChildLeakCheckOptions()};
  testing::IsolatedFontSettings fonts_;
  std::filesystem::path pipe_ = folder_ / "frames";
  std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(kNv12FrameBytes);
};

TEST_F(CameraHostProcessTest, ServesTheWritersFramesInOrderThenTheStaleAndTheOpenTheAppPlaceholders) {
  const std::string name = OutputFeedName::New();
  const auto section = OutputFeedSection::Create(name);
  PatternFrames frames;
  ForkedWriter writer(*section, frames, ForkedWriter::Pace::ThirtyPerSecond);
  ASSERT_TRUE(writer.Started());
  HostProcess host({"--feed-name", name, "--sink", pipe_.string()});
  PipeReader reader(pipe_);

  // Three seconds of frames: each is a whole frame of the writer, in the writer's order.
  int fresh = 0, total = 0;
  std::optional<std::uint8_t> last;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(3)) {
    ASSERT_TRUE(reader.ReadFrame(frame_, host, start + std::chrono::seconds(20)));
    ++total;
    const auto seed = PatternFrames::SeedOf(frame_);
    if (!seed) {
      ASSERT_TRUE(Shows(frame_, FrameReadStatus::Invalid)) << "frame " << total << " is torn or foreign";
      continue;
    }
    if (last) {
      EXPECT_LT(static_cast<std::uint8_t>(*seed - *last), 32) << "frame " << total << " went back";
    }
    last = seed;
    ++fresh;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("host served %d frames (%d of the writer) in %.2f s: %.1f frames a second\n", total, fresh, seconds,
              total / seconds);
  EXPECT_GT(fresh, 0);

  // The application stops writing: after half a second the stale placeholder.
  writer.Stop();
  EXPECT_TRUE(WaitForPlaceholder(reader, host, FrameReadStatus::Stale));
  // The application is gone: the section is found missing at the next reopening.
  section->Dispose();
  EXPECT_TRUE(WaitForPlaceholder(reader, host, FrameReadStatus::NoBuffer));

  const int status = host.Terminate([&] { reader.Drain(); });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(CameraHostProcessTest, TheHostRegistersAndUnregistersTheLibrary) {
  const Registry registry = Registry::Open(RegistryScope::LocalMachine);
  const std::string key = ComRegistration::InprocServerKey(CameraIdentity::kSourceClassId);
  EXPECT_EQ(registry.GetString(key, ""), std::filesystem::canonical(PELMORANT_CAMERA_LIBRARY).string());
  EXPECT_EQ(HostProcess({"--unregister", PELMORANT_CAMERA_LIBRARY}).Wait(), 0);
  EXPECT_EQ(registry.GetString(key, ""), std::nullopt);
  // A library that cannot be loaded is a failure with its own exit code.
  EXPECT_EQ(WEXITSTATUS(HostProcess({"--register", (folder_ / "missing.so").string()}).Wait()), 1);
  EXPECT_EQ(WEXITSTATUS(HostProcess({"--session-id", "1"}).Wait()), 2);
}

TEST_F(CameraHostProcessTest, WithoutAFeedTheHostServesTheOpenTheAppPlaceholder) {
  HostProcess host({"--feed-name", OutputFeedName::New(), "--sink", pipe_.string()});
  PipeReader reader(pipe_);
  ASSERT_TRUE(reader.ReadFrame(frame_, host, Clock::now() + std::chrono::seconds(20)));
  EXPECT_TRUE(Shows(frame_, FrameReadStatus::NoBuffer));
  const int status = host.Terminate([&] { reader.Drain(); });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace pelmorant
