/*
 * Holds a process by pidfd and answers questions about it, some of which can only be asked through
 * its id. Those answers are kept only if the pidfd shows afterwards that the process had not
 * ended, since until then its id cannot pass to another. Killing goes through the group id where
 * the process leads a group, and then through the pidfd. Exactly one object owns the descriptor,
 * and moving hands it over.
 */
#include "platform/process/RunningProcess.h"

#include <signal.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/core/PlatformError.h"
#include "platform/process/ChildSupport.h"

namespace pelmorant {

std::optional<RunningProcess> RunningProcess::Open(pid_t pid) {
  // Zero and negative ids name no single process.
  if (pid <= 0) return std::nullopt;
  const int pidfd = pidfd_open(pid, 0);
  if (pidfd < 0) return std::nullopt;
  return RunningProcess(pid, pidfd);
}

// The source is left with -1, so its destructor closes nothing and the descriptor is closed once.
RunningProcess::RunningProcess(RunningProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(std::exchange(other.pidfd_, -1)) {}

RunningProcess::~RunningProcess() {
  if (pidfd_ >= 0) close(pidfd_);
}

bool RunningProcess::HasEnded(std::chrono::milliseconds wait) const { return PidfdEnded(pidfd_, wait); }

// What is read through the id is about the held process only while that process still runs.
std::optional<std::filesystem::path> RunningProcess::Program() const {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error);
  // The check must follow the read: done first, it would miss a process that ended in between and
  // whose id was taken again.
  if (error || HasEnded(std::chrono::milliseconds(0))) return std::nullopt;
  return program;
}

std::optional<std::filesystem::file_time_type> RunningProcess::StartedAt() const {
  const auto sinceBoot = ReadStartTime(pid_);
  timespec boot{};
  if (!sinceBoot || clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || HasEnded(std::chrono::milliseconds(0))) {
    return std::nullopt;
  }
  const auto now = std::filesystem::file_time_type::clock::now();
  const auto sinceBootNow = std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
  // Ticks become nanoseconds, multiplied before dividing to keep fractions of a second. At 100
  // ticks per second, 250,000 ticks are 2,500 s; if the boot clock reads 2,600 s, the process
  // started 100 s before now.
  const auto startSinceBoot =
      std::chrono::nanoseconds(static_cast<std::int64_t>(*sinceBoot) * 1'000'000'000 / sysconf(_SC_CLK_TCK));
  return now - std::chrono::duration_cast<std::filesystem::file_time_type::duration>(sinceBootNow - startSinceBoot);
}

bool RunningProcess::KillTree(std::chrono::milliseconds wait) {
  if (HasEnded(std::chrono::milliseconds(0))) return true;
  // A running leader holds its group's id, so the group is this process's.
  if (getpgid(pid_) == pid_ && kill(-pid_, SIGKILL) != 0 && errno != ESRCH) {
    PlatformError::ThrowLast("kill(process group)");
  }
  // For a process that leads no group this is the only signal sent. ESRCH means it has already
  // gone, which is the wanted result.
  if (pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0) != 0 && errno != ESRCH) {
    PlatformError::ThrowLast("pidfd_send_signal");
  }
  return HasEnded(wait);
}

}  // namespace pelmorant
