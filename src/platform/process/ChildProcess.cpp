#include "platform/process/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <linux/close_range.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <future>
#include <map>

#include "platform/core/PlatformError.h"
#include "platform/core/Threads.h"
#include "platform/process/ChildSupport.h"

extern char** environ;

namespace pelmorant {
namespace {

// The kernel sends the parent-death signal when the *thread* that forked ends, so every child
// is forked on this one thread, which lives as long as the process.
class ForkThread {
 public:
  static ForkThread& Instance() {
    static ForkThread* const instance = new ForkThread();  // never destroyed: it must outlive every child
    return *instance;
  }

  template <typename Work>
  auto Run(Work work) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back([&task] { task(); });
    }
    posted_.notify_one();
    return result.get();
  }

 private:
  ForkThread() {
    std::thread([this] {
      NameCurrentThread("Pelmorant process starter");
      for (;;) {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !queue_.empty(); });
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
      }
    }).detach();
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

// What the child reports through its status pipe before exec; nothing arrives when exec works.
enum class ChildStage : int { Tie = 1, Setup = 2, Folder = 3, Exec = 4 };
struct ChildReport {
  ChildStage Stage;
  int Error;
};

// Everything the child needs, made before the fork.
struct ChildSetup {
  const char* Program;
  char* const* Arguments;
  char* const* Environment;
  const char* Folder;  // null: stay in ours
  int Output;
  int Error;
  int Status;
  pid_t Parent;
};

void ReportFromChild(int fd, ChildStage stage, int error) {
  const ChildReport report{stage, error};
  [[maybe_unused]] const auto written = write(fd, &report, sizeof report);
}

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void RunChild(const ChildSetup& setup) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  setpgid(0, 0);
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ReportFromChild(setup.Status, ChildStage::Tie, errno);
  // A parent that ended before the tie was made sends no signal: end here instead.
  if (getppid() != setup.Parent) _exit(127);
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(setup.Output, STDOUT_FILENO) < 0 ||
      dup2(setup.Error, STDERR_FILENO) < 0) {
    ReportFromChild(setup.Status, ChildStage::Setup, errno);
    _exit(127);
  }
  // Descriptors another part of the program opened without close-on-exec stay ours.
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  if (setup.Folder != nullptr && chdir(setup.Folder) != 0) {
    ReportFromChild(setup.Status, ChildStage::Folder, errno);
    _exit(127);
  }
  execve(setup.Program, setup.Arguments, setup.Environment);
  ReportFromChild(setup.Status, ChildStage::Exec, errno);
  _exit(127);
}

// Our environment with `extra` set on top.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::map<std::string, std::string> extraByName(extra.begin(), extra.end());
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!extraByName.contains(std::string(text.substr(0, text.find('='))))) entries.emplace_back(text);
  }
  for (const auto& [name, value] : extraByName) entries.push_back(name + "=" + value);
  return entries;
}

class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) PlatformError::ThrowLast("pipe2");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  int TakeRead() { return std::exchange(fds_[0], -1); }
  void CloseRead() {
    if (fds_[0] >= 0) close(std::exchange(fds_[0], -1));
  }
  void CloseWrite() {
    if (fds_[1] >= 0) close(std::exchange(fds_[1], -1));
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace

struct ChildProcess::Launched {
  pid_t Pid;
  int Pidfd;
  int Output;
  int Error;
  std::optional<int> TieError;
};

std::shared_ptr<ChildProcess> ChildProcess::Start(const ChildProcessStart& start, LineHandler onLine) {
  CStringVector arguments(start.Program, start.Arguments);
  CStringVector environment(EnvironmentWith(start.Environment));
  const std::string program = start.Program.string();
  const std::string folder = start.WorkingFolder.string();
  const Launched launched = ForkThread::Instance().Run([&]() -> Launched {
    Pipe output;
    Pipe error;
    Pipe status;
    const ChildSetup setup{.Program = program.c_str(),
                           .Arguments = arguments.Get(),
                           .Environment = environment.Get(),
                           .Folder = folder.empty() ? nullptr : folder.c_str(),
                           .Output = output.Write(),
                           .Error = error.Write(),
                           .Status = status.Write(),
                           .Parent = getpid()};
    const pid_t pid = fork();
    if (pid < 0) PlatformError::ThrowLast("fork");
    if (pid == 0) RunChild(setup);
    output.CloseWrite();
    error.CloseWrite();
    status.CloseWrite();
    // The status pipe closes on exec: reports before that tell how far the child came.
    std::optional<int> tieError;
    std::optional<ChildReport> failure;
    ChildReport report{};
    for (;;) {
      const ssize_t got = read(status.Read(), &report, sizeof report);
      if (got < 0 && errno == EINTR) continue;
      if (got != static_cast<ssize_t>(sizeof report)) break;
      if (report.Stage == ChildStage::Tie) {
        tieError = report.Error;
      } else {
        failure = report;
      }
    }
    if (failure) {
      WaitForChild(pid, "waitpid");
      const std::string name = start.Program.filename().string();
      const std::string where = failure->Stage == ChildStage::Folder ? " in " + folder : "";
      throw ChildStartError(failure->Stage == ChildStage::Exec ? "execve" : "fork", failure->Error,
                            name + " could not be started" + where + " (" + SystemMessage(failure->Error) + ")");
    }
    // Our unreaped child keeps its id, so this descriptor is the child's.
    const int pidfd = pidfd_open(pid, 0);
    if (pidfd < 0) {
      const int openError = errno;
      kill(-pid, SIGKILL);
      WaitForChild(pid, "waitpid");
      throw PlatformError("pidfd_open", openError);
    }
    return Launched{pid, pidfd, output.TakeRead(), error.TakeRead(), tieError};
  });
  return std::shared_ptr<ChildProcess>(new ChildProcess(launched, std::move(onLine)));
}

ChildProcess::ChildProcess(const Launched& launched, LineHandler onLine)
    : pid_(launched.Pid),
      pidfd_(launched.Pidfd),
      outputFd_(launched.Output),
      errorFd_(launched.Error),
      wakeFd_(eventfd(0, EFD_CLOEXEC)),
      tieError_(launched.TieError),
      onLine_(std::move(onLine)) {
  if (wakeFd_ < 0) {
    const int error = errno;
    close(outputFd_);
    close(errorFd_);
    Kill();
    close(pidfd_);
    throw PlatformError("eventfd", error);
  }
  reader_ = std::thread([this] { ReadOutput(); });
}

ChildProcess::~ChildProcess() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
  reader_.join();
  ReapIfEnded(false, std::chrono::milliseconds(0));
  for (int fd : {outputFd_, errorFd_, wakeFd_, pidfd_}) close(fd);
}

bool ChildProcess::ReapIfEnded(bool wait, std::chrono::milliseconds cap) {
  {
    std::lock_guard lock(exitMutex_);
    if (exitCode_) return true;
  }
  if (!PidfdEnded(pidfd_, wait ? cap : std::chrono::milliseconds(0))) return false;
  std::lock_guard lock(exitMutex_);
  if (!exitCode_) exitCode_ = WaitForChild(pid_, "waitpid");
  return true;
}

bool ChildProcess::HasExited() { return ReapIfEnded(false, std::chrono::milliseconds(0)); }

std::optional<int> ChildProcess::ExitCode() {
  ReapIfEnded(false, std::chrono::milliseconds(0));
  std::lock_guard lock(exitMutex_);
  return exitCode_;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds cap) { return ReapIfEnded(true, cap); }

bool ChildProcess::Kill(std::chrono::milliseconds wait) {
  {
    // While unreaped, the leader keeps its id, so the group's id names this group only.
    std::lock_guard lock(exitMutex_);
    if (!exitCode_ && kill(-pid_, SIGKILL) != 0 && errno != ESRCH) PlatformError::ThrowLast("kill(process group)");
  }
  return WaitForExit(wait);
}

bool ChildProcess::WaitForOutputEnd(std::chrono::milliseconds cap) {
  std::unique_lock lock(outputMutex_);
  return outputEnded_.wait_for(lock, cap, [this] { return outputDone_; });
}

void ChildProcess::Deliver(std::string& pending, bool atEnd) {
  if (!atEnd || !pending.empty()) onLine_(pending);
  pending.clear();
}

void ChildProcess::ReadOutput() {
  NameCurrentThread("Pelmorant process output");
  struct Stream {
    std::string Pending;
    bool Open = true;
  };
  Stream streams[2];
  pollfd fds[3] = {{outputFd_, POLLIN, 0}, {errorFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  char buffer[16384];
  while (streams[0].Open || streams[1].Open) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents != 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      Stream& stream = streams[i];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        Deliver(stream.Pending, true);
        stream.Open = false;
        fds[i].fd = -1;  // poll skips it from now on
        continue;
      }
      for (ssize_t k = 0; k < got; ++k) {
        const char c = buffer[k];
        if (c == '\n') {
          Deliver(stream.Pending, false);
        } else if (c != '\r' && stream.Pending.size() < kLineLimit) {
          stream.Pending += c;
        }
      }
    }
  }
  std::lock_guard lock(outputMutex_);
  outputDone_ = true;
  outputEnded_.notify_all();
}

}  // namespace pelmorant
