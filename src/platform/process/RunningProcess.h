#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace pelmorant {

// A running process found by its id (any of ours or another program's), held through a process
// descriptor (pidfd), so that signalling it can never reach another process that later got the
// same id.
class RunningProcess {
 public:
  // The process with id `pid`; none when there is none.
  static std::optional<RunningProcess> Open(pid_t pid);

  RunningProcess(RunningProcess&& other) noexcept;
  RunningProcess& operator=(RunningProcess&& other) = delete;
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  // Closes the descriptor; the process runs on.
  ~RunningProcess();

  pid_t Id() const { return pid_; }
  // The program file it runs, symlinks resolved; none when it cannot be read or the process
  // has ended.
  std::optional<std::filesystem::path> Program() const;
  // When it started, on the file system's clock (to compare with a file's last write time),
  // to the kernel's clock tick, rounded down; none when it cannot be read or it has ended.
  std::optional<std::filesystem::file_time_type> StartedAt() const;

  // Waits, without a time limit, until it ends.
  void WaitForEnd() const { HasEnded(std::chrono::milliseconds(-1)); }

  // Kills it with SIGKILL (its whole process group when it leads one) and waits up to `wait`
  // for its end; returns whether it ended. Throws PlatformError when it cannot be signalled.
  bool KillTree(std::chrono::milliseconds wait);

 private:
  RunningProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  bool HasEnded(std::chrono::milliseconds wait) const;

  pid_t pid_;
  int pidfd_;
};

}  // namespace pelmorant
