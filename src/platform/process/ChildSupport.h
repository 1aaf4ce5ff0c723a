#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmorant {

// A null-terminated array of C strings (an argument vector or an environment), built before
// any process is made: a forked child of a threaded process may not allocate.
class CStringVector {
 public:
  explicit CStringVector(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (std::string& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  CStringVector(const std::filesystem::path& program, const std::vector<std::string>& arguments)
      : CStringVector(Join(program, arguments)) {}
  CStringVector(const CStringVector&) = delete;
  CStringVector& operator=(const CStringVector&) = delete;

  char* const* Get() { return pointers_.data(); }

 private:
  static std::vector<std::string> Join(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
    std::vector<std::string> strings{program.string()};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    return strings;
  }

  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// The exit code a wait status stands for: the code itself, or 128 + the signal that ended it.
int ExitCodeOfStatus(int status);

// Waits for our child `pid` to end (reaping it) and returns its exit code. Throws PlatformError,
// naming `call`, when the wait fails.
int WaitForChild(pid_t pid, const std::string& call);

// Waits up to `wait` (negative: without limit) until the process that `pidfd` holds has ended;
// returns whether it has. Throws PlatformError when the descriptor cannot be polled.
bool PidfdEnded(int pidfd, std::chrono::milliseconds wait);

// The process's start time from /proc/<pid>/stat, in clock ticks since the machine booted; none
// when it is gone.
std::optional<std::uint64_t> ReadStartTime(pid_t pid);

}  // namespace pelmorant
