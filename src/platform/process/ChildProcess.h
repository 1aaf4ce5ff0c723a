#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/PlatformError.h"

namespace pelmorant {

// A program that could not be started, in words the user may read:
// "<program name> could not be started (<reason>)".
class ChildStartError : public PlatformError {
 public:
  ChildStartError(std::string call, int code, std::string message)
      : PlatformError(std::move(call), code), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// What to start: the program, its arguments (each passed as it is, no shell), the folder it
// runs in (ours when empty) and variables set on top of our own environment.
struct ChildProcessStart {
  std::filesystem::path Program{};
  std::vector<std::string> Arguments{};
  std::filesystem::path WorkingFolder{};
  std::vector<std::pair<std::string, std::string>> Environment{};
};

// A program we start that ends with us: it leads a process group of its own and receives
// SIGKILL when our process ends, even by a crash. Its standard output and standard error come
// to one handler line by line, on a reader thread of its own; its input is /dev/null.
class ChildProcess {
 public:
  // One line of output without its line end; carriage returns are dropped and a line longer
  // than kLineLimit bytes is cut there. The bytes are the program's own, not checked as UTF-8.
  using LineHandler = std::function<void(std::string_view line)>;
  static constexpr std::size_t kLineLimit = 4096;
  static constexpr std::chrono::milliseconds kKillWait{3000};

  // Starts the program. Throws ChildStartError when it cannot be executed (or its folder
  // entered), PlatformError when no process can be made.
  static std::shared_ptr<ChildProcess> Start(const ChildProcessStart& start, LineHandler onLine);

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Stops reading (without waiting for the output to end) and closes the descriptors. A process
  // that has ended is reaped; a running one runs on.
  ~ChildProcess();

  pid_t Id() const { return pid_; }
  // The error number of the failed request to end with us; none when the tie holds.
  std::optional<int> TieError() const { return tieError_; }

  // Whether the process has ended (reaping it when it has).
  bool HasExited();
  // Its exit code, 128 + the signal when a signal ended it; none while it runs.
  std::optional<int> ExitCode();
  // Waits up to `cap` for the end; returns whether it ended.
  bool WaitForExit(std::chrono::milliseconds cap);
  // Waits up to `cap` until both output pipes have reached their end and every line has been
  // handed out; returns whether they did.
  bool WaitForOutputEnd(std::chrono::milliseconds cap);
  // Sends SIGKILL to its process group unless it has ended, then waits up to `wait` for it.
  // Returns whether it ended. Throws PlatformError when it cannot be signalled.
  bool Kill(std::chrono::milliseconds wait = kKillWait);

 private:
  struct Launched;
  ChildProcess(const Launched& launched, LineHandler onLine);

  bool ReapIfEnded(bool wait, std::chrono::milliseconds cap);
  void ReadOutput();
  void Deliver(std::string& pending, bool atEnd);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int outputFd_ = -1;
  int errorFd_ = -1;
  int wakeFd_ = -1;
  std::optional<int> tieError_;
  LineHandler onLine_;

  std::mutex exitMutex_;
  std::optional<int> exitCode_;

  std::mutex outputMutex_;
  std::condition_variable outputEnded_;
  bool outputDone_ = false;

  std::thread reader_;
};

}  // namespace pelmorant
