/*
 * Starts programs in two ways and answers questions about our own process. The waited run spawns
 * one child and turns its status into an exit code. The detached start forks twice and waits only
 * for the short-lived middle process. Both build the argument array before the child exists, and
 * both pass on our environment.
 */
#include "platform/process/Programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/PlatformError.h"
#include "platform/process/ChildSupport.h"

extern char** environ;

namespace pelmorant {

// The kernel keeps this link to the running file; a failed read throws
// std::filesystem::filesystem_error.
std::filesystem::path CurrentProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  CStringVector argv(program, arguments);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.Get(), environ);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) throw PlatformError("posix_spawn(" + program.string() + ")", error);
  return WaitForChild(pid, "waitpid(" + program.string() + ")");
}

std::int32_t CurrentProcessId() { return static_cast<std::int32_t>(getpid()); }

// With prefix /opt/app, /opt/app/bin/x becomes bin/x and counts; with prefix /opt/other it becomes
// ../app/bin/x and does not. Only the prefix has its symlinks resolved here, so the program path
// should come resolved, as CurrentProgram returns it.
bool RunsFromBelow(const std::filesystem::path& program, const std::filesystem::path& prefix) {
  const std::filesystem::path relative =
      program.lexically_normal().lexically_relative(std::filesystem::weakly_canonical(prefix));
  return !relative.empty() && *relative.begin() != "..";
}

void StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder) {
  CStringVector argv(program, arguments);
  const std::string folder = workingFolder.string();
  // The intermediate child starts a new session, forks the program and ends at once; the
  // program is then adopted by init. Only async-signal-safe calls run in the children.
  const pid_t middle = fork();
  if (middle < 0) PlatformError::ThrowLast("fork");
  if (middle == 0) {
    setsid();
    const pid_t started = fork();
    if (started == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      execve(program.c_str(), argv.Get(), environ);
      // Reached only when execve failed. _exit skips the exit handlers and buffered output copied
      // from the parent.
      _exit(127);
    }
    _exit(started < 0 ? 1 : 0);
  }
  // Reaps the middle process, which would otherwise stay as a zombie.
  WaitForChild(middle, "waitpid");
}

}  // namespace pelmorant
