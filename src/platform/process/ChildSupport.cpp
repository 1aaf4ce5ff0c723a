/*
 * Helpers for waiting on processes and reading about them. A child of ours is waited for by id,
 * which also reaps it, while a process held by descriptor is only polled and leaves no exit code
 * here.
 */
#include "platform/process/ChildSupport.h"

#include <poll.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/core/PlatformError.h"

namespace pelmorant {

// Signal 9 gives 128 + 9 = 137, while a plain exit with 3 gives 3.
int ExitCodeOfStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int WaitForChild(pid_t pid, const std::string& call) {
  int status = 0;
  // A signal handled during the wait makes waitpid fail with EINTR though the child still runs, so
  // the wait starts again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) PlatformError::ThrowLast(call);
  }
  return ExitCodeOfStatus(status);
}

bool PidfdEnded(int pidfd, std::chrono::milliseconds wait) {
  pollfd ended{pidfd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&ended, 1, static_cast<int>(wait.count()));
    // Zero from poll means the time ran out; a pidfd turns readable once its process ends.
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) PlatformError::ThrowLast("poll(pidfd)");
  }
}

// Field 22 of the stat line, counted after the parenthesised command name, which may itself
// hold spaces and parentheses.
std::optional<std::uint64_t> ReadStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // For "7 (a) b) S 1" the last parenthesis closes the name "a) b", so reading goes on at field 3,
  // "S".
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  // Fields 3 to 21 come before the start time.
  for (int i = 3; i <= 21; ++i) fields >> field;
  std::uint64_t startTime = 0;
  if (!(fields >> startTime)) return std::nullopt;
  return startTime;
}

}  // namespace pelmorant
