#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace pelmorant::testing {

// A program the test starts with its arguments and our environment (its standard error into
// `errorFile` when given), ended with SIGTERM or left to end by itself; killed when the test
// leaves it running.
class SpawnedProgram {
 public:
  SpawnedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::optional<std::filesystem::path>& errorFile = std::nullopt) {
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFile) posix_spawn_file_actions_addopen(&actions, 2, errorFile->c_str(), O_WRONLY | O_APPEND, 0);
    if (posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SpawnedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  // Waits for the program to end by itself and returns its exit status.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  pid_t Pid() const { return pid_; }

  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Sends SIGTERM and returns the exit status once the program has ended; `drain` is called
  // until then, so that a program blocked on a full pipe can go on to its end.
  template <typename Drain>
  int Terminate(Drain&& drain) {
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) drain();
    pid_ = -1;
    return status;
  }
  int Terminate() {
    kill(pid_, SIGTERM);
    return Wait();
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace pelmorant::testing
