#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace pelmorant {
namespace {

// The relay program started with `arguments`, its standard output on a pipe.
class RelayProgram {
 public:
  explicit RelayProgram(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PELMORANT_RELAY_PROGRAM);
    std::vector<char*> argv;
    for (auto& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
  }
  ~RelayProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  // The first line the program printed.
  std::string FirstLine() {
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  int Signal(int signal) {
    kill(pid_, signal);
    return Wait();
  }
  int Wait() {
    int status = 0;
    waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

TEST(RelayProgramTest, PrintsItsPortAndEndsOnSigterm) {
  RelayProgram relay({"--listen", "127.0.0.1:0", "--public-url", "http://127.0.0.1"});
  const std::string line = relay.FirstLine();
  EXPECT_EQ(line.rfind("pelmorant-relay: listening on port ", 0), 0u) << line;
  EXPECT_NE(line, "pelmorant-relay: listening on port 0");
  EXPECT_EQ(relay.Signal(SIGTERM), 0);
}

TEST(RelayProgramTest, WrongCommandLineGivesTwoAndNoListenerGivesOne) {
  EXPECT_EQ(RelayProgram({"--listen", "127.0.0.1:0"}).Wait(), 2);
  EXPECT_EQ(RelayProgram({"--listen", "127.0.0.1:99999", "--public-url", "http://x"}).Wait(), 2);
  EXPECT_EQ(RelayProgram({"--public-url", "http://x", "--listen", "192.0.2.1:0"}).Wait(), 1);
}

}  // namespace
}  // namespace pelmorant
