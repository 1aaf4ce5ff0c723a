#include "platform/process/BackgroundProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/core/PlatformError.h"
#include "platform/process/ChildSupport.h"

extern char** environ;

namespace pelmorant {
namespace {

bool BelongsToUs(pid_t pid) {
  struct stat st {};
  return stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == getuid();
}

}  // namespace

BackgroundProcess BackgroundProcess::Start(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments) {
  CStringVector argv(program, arguments);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.Get(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw PlatformError("posix_spawn(" + program.string() + ")", error);
  // Our child's id stays its own until we reap it, so this descriptor is the child's.
  const int pidfd = pidfd_open(pid, 0);
  if (pidfd < 0) {
    const int openError = errno;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw PlatformError("pidfd_open", openError);
  }
  // Our unreaped child's stat stays readable even when it has ended already.
  return BackgroundProcess(pid, pidfd, ReadStartTime(pid).value_or(0), true);
}

std::optional<BackgroundProcess> BackgroundProcess::Open(pid_t pid, std::uint64_t startTime) {
  if (pid <= 0) return std::nullopt;
  const int pidfd = pidfd_open(pid, 0);
  if (pidfd < 0) return std::nullopt;
  // Checked after the descriptor is open, so the checks are about the process it holds.
  if (!BelongsToUs(pid) || ReadStartTime(pid) != startTime) {
    close(pidfd);
    return std::nullopt;
  }
  return BackgroundProcess(pid, pidfd, startTime, false);
}

BackgroundProcess::BackgroundProcess(BackgroundProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(std::exchange(other.pidfd_, -1)), startTime_(other.startTime_), ours_(other.ours_) {}

BackgroundProcess::~BackgroundProcess() {
  if (pidfd_ >= 0) close(pidfd_);
}

bool BackgroundProcess::WaitForExit(std::chrono::milliseconds cap) const { return PidfdEnded(pidfd_, cap); }

void BackgroundProcess::End(std::chrono::milliseconds grace) {
  const auto signal = [this](int number) {
    if (pidfd_send_signal(pidfd_, number, nullptr, 0) != 0 && errno != ESRCH) {
      PlatformError::ThrowLast("pidfd_send_signal");
    }
  };
  signal(SIGTERM);
  if (!WaitForExit(grace)) {
    signal(SIGKILL);
    WaitForExit(std::chrono::milliseconds(-1));
  }
  if (ours_) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace pelmorant
