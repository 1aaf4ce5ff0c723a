#pragma once

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ScopedEnvironment.h"

extern char** environ;

namespace pelmorant::testing {

// An Xvfb server of our own for one test: started on a free display number that it reports
// through -displayfd, named in DISPLAY while the object lives, and ended by its pid.
class PrivateXServer {
 public:
  // `options` are further arguments of Xvfb, such as "-extension", "Composite".
  explicit PrivateXServer(int width = 1280, int height = 720, const std::vector<std::string>& options = {}) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> words = {"Xvfb",   "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      std::to_string(width) + "x" + std::to_string(height) + "x24",
                                      "-nolisten", "tcp", "-noreset"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Xvfb reports on standard error each display number it finds taken. Its standard output
    // goes nowhere too: a server left behind by a test that crashed would otherwise hold the
    // test runner's output pipe open and keep it waiting.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (spawned != 0 || number.empty()) {
      End();
      throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
    environment_.emplace(std::initializer_list<std::pair<std::string, std::string>>{{"DISPLAY", name_}});
  }
  ~PrivateXServer() { End(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& Name() const { return name_; }

 private:
  void End() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Xvfb sometimes takes the signal on a thread other than its main loop's and never wakes to
      // end; one still there after 5 s is killed, so a test never waits on it for ever.
      const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
      if (ended >= 0) {
        pollfd wait{ended, POLLIN, 0};
        if (poll(&wait, 1, 5000) == 0) kill(pid_, SIGKILL);
        close(ended);
      }
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  pid_t pid_ = -1;
  std::string name_;
  std::optional<ScopedEnvironment> environment_;
};

}  // namespace pelmorant::testing
