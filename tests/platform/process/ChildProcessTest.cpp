#include "platform/process/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/PlatformError.h"
#include "platform/core/Threads.h"
#include "support/Files.h"
#include "support/OutputLines.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using namespace std::chrono_literals;
using testing::OutputLines;
using testing::TempFolder;
using testing::WriteText;

constexpr const char* kChildProcessHelperVariable = "PELMORANT_CHILD_PROCESS_HELPER";

std::shared_ptr<ChildProcess> StartShell(const std::string& script, OutputLines& lines,
                                         std::vector<std::string> extraArguments = {}) {
  std::vector<std::string> arguments{"-c", script, "sh"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  return ChildProcess::Start({.Program = "/bin/sh", .Arguments = arguments}, lines.Handler());
}

// A process that is not our child, held by a descriptor so that its id cannot name another.
class ForeignProcess {
 public:
  explicit ForeignProcess(pid_t pid) : fd_(pidfd_open(pid, 0)) {}
  ~ForeignProcess() {
    if (fd_ >= 0) {
      pidfd_send_signal(fd_, SIGKILL, nullptr, 0);
      close(fd_);
    }
  }
  bool Opened() const { return fd_ >= 0; }
  bool WaitForEnd() const {
    pollfd ended{fd_, POLLIN, 0};
    return poll(&ended, 1, 20'000) == 1;
  }

 private:
  int fd_;
};

TEST(ChildProcessTest, HandsOutTheLinesOfBothStreams) {
  OutputLines lines;
  auto process = StartShell("printf 'one\\r\\ntwo\\n'; echo three >&2; printf 'last without end'", lines);
  ASSERT_TRUE(process->WaitForOutputEnd(20s));
  auto all = lines.Lines();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"last without end", "one", "three", "two"}));
  ASSERT_TRUE(process->WaitForExit(20s));
  EXPECT_EQ(process->ExitCode(), 0);
  EXPECT_EQ(process->TieError(), std::nullopt);
}

TEST(ChildProcessTest, CutsALongLineAndKeepsItsBytesAsTheyCame) {
  OutputLines lines;
  auto process = StartShell("head -c 5000 /dev/zero | tr '\\0' x; printf '\\nnext \\377\\n'", lines);
  ASSERT_TRUE(process->WaitForOutputEnd(20s));
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{std::string(ChildProcess::kLineLimit, 'x'), "next \xFF"}));
}

TEST(ChildProcessTest, ReportsTheExitCode) {
  const struct {
    std::string Script;
    int Code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", 137}, {"kill -TERM $$", 143}};
  for (const auto& c : cases) {
    OutputLines lines;
    auto process = StartShell(c.Script, lines);
    ASSERT_TRUE(process->WaitForExit(20s)) << c.Script;
    EXPECT_TRUE(process->HasExited()) << c.Script;
    EXPECT_EQ(process->ExitCode(), c.Code) << c.Script;
  }
}

TEST(ChildProcessTest, AProgramThatCannotRunIsAPlatformErrorInWords) {
  const TempFolder folder;
  WriteText(folder / "not-executable", "#!/bin/sh\n");
  const struct {
    std::filesystem::path Program;
    std::filesystem::path Folder;
    std::string Message;
  } cases[] = {
      {folder / "not-executable", {}, "not-executable could not be started (Permission denied)"},
      {folder / "missing", {}, "missing could not be started (No such file or directory)"},
      {"/bin/true", folder / "gone",
       "true could not be started in " + (folder / "gone").string() + " (No such file or directory)"},
  };
  for (const auto& c : cases) {
    OutputLines lines;
    try {
      ChildProcess::Start({.Program = c.Program, .WorkingFolder = c.Folder}, lines.Handler());
      ADD_FAILURE() << c.Program << " started";
    } catch (const PlatformError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
  }
}

TEST(ChildProcessTest, RunsInItsFolderWithOurEnvironmentAndTheAddedVariables) {
  const TempFolder folder;
  setenv("PELMORANT_CHILD_INHERITED", "ours", 1);
  OutputLines lines;
  auto process = ChildProcess::Start(
      {.Program = "/bin/sh",
       .Arguments = {"-c",
                     "pwd; echo \"$PELMORANT_CHILD_INHERITED $PELMORANT_CHILD_ADDED\"; "
                     "cat /proc/$$/cmdline | tr '\\0' ' '"},
       .WorkingFolder = folder.Path(),
       .Environment = {{"PELMORANT_CHILD_ADDED", "added"}, {"PELMORANT_CHILD_INHERITED", "replaced"}}},
      lines.Handler());
  unsetenv("PELMORANT_CHILD_INHERITED");
  ASSERT_TRUE(process->WaitForOutputEnd(20s));
  const auto all = lines.Lines();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], std::filesystem::canonical(folder.Path()).string());
  EXPECT_EQ(all[1], "replaced added");
  EXPECT_EQ(all[2].find("added"), std::string::npos) << "variables are not arguments";
}

TEST(ChildProcessTest, KillEndsTheWholeGroup) {
  OutputLines lines;
  auto process = StartShell("sleep 1000 & echo $!; wait", lines);
  const std::string grandchild = lines.First();
  ASSERT_FALSE(grandchild.empty());
  ForeignProcess sleeper(std::stoi(grandchild));
  ASSERT_TRUE(sleeper.Opened());
  EXPECT_FALSE(process->HasExited());
  EXPECT_TRUE(process->Kill());
  EXPECT_EQ(process->ExitCode(), 137);
  EXPECT_TRUE(sleeper.WaitForEnd());
  EXPECT_TRUE(process->Kill()) << "killing an ended process does nothing";
}

TEST(ChildProcessTest, LettingGoDoesNotWaitForTheOutputToEnd) {
  OutputLines lines;
  auto process = StartShell("sleep 1000 & echo $!", lines);
  const std::string grandchild = lines.First();
  ASSERT_FALSE(grandchild.empty());
  ForeignProcess sleeper(std::stoi(grandchild));  // holds the pipes open; killed at the end
  ASSERT_TRUE(process->WaitForExit(20s));
  EXPECT_FALSE(process->WaitForOutputEnd(0ms));
  process.reset();
}

TEST(ChildProcessTest, AChildStartedFromAThreadThatEndedRunsOn) {
  const TempFolder folder;
  const auto fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  OutputLines lines;
  std::shared_ptr<ChildProcess> process;
  std::uint32_t starter = 0;
  std::thread([&] {
    starter = CurrentThreadNumber();
    process = StartShell("read line < \"$1\"; echo \"got $line\"", lines, {fifo.string()});
  }).join();
  // The thread is gone for good (and any signal tied to it sent) once its task entry is.
  const auto task = "/proc/self/task/" + std::to_string(starter);
  while (std::filesystem::exists(task)) std::this_thread::yield();
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // never blocks, also with no reader
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "x\n", 2), 2);
  ASSERT_TRUE(process->WaitForOutputEnd(20s));
  close(writer);
  EXPECT_EQ(lines.Lines(), std::vector<std::string>{"got x"});
  ASSERT_TRUE(process->WaitForExit(20s));
  EXPECT_EQ(process->ExitCode(), 0);
}

// Run by the next test in a copy of this program: starts a child, names it and waits to be killed.
TEST(ChildProcessParentHelper, HoldsAChildUntilKilled) {
  if (std::getenv(kChildProcessHelperVariable) == nullptr) GTEST_SKIP() << "runs only inside ChildProcessTest";
  OutputLines lines;
  auto child = ChildProcess::Start({.Program = "/bin/sleep", .Arguments = {"1000"}}, lines.Handler());
  std::printf("child %d\n", child->Id());
  std::fflush(stdout);
  for (;;) pause();
}

TEST(ChildProcessTest, AChildEndsWithTheProgramThatStartedIt) {
  OutputLines lines;
  auto parent = ChildProcess::Start({.Program = std::filesystem::read_symlink("/proc/self/exe"),
                                     .Arguments = {"--gtest_filter=ChildProcessParentHelper.*"},
                                     .Environment = {{kChildProcessHelperVariable, "1"}}},
                                    lines.Handler());
  ASSERT_TRUE(lines.WaitUntil([](const auto& all) {
    return std::any_of(all.begin(), all.end(), [](const std::string& line) { return line.starts_with("child "); });
  }));
  const auto all = lines.Lines();
  const auto named = std::find_if(all.begin(), all.end(), [](const auto& line) { return line.starts_with("child "); });
  ForeignProcess child(std::stoi(named->substr(6)));
  ASSERT_TRUE(child.Opened());
  EXPECT_TRUE(parent->Kill());
  EXPECT_TRUE(child.WaitForEnd()) << "the child ended with its parent";
}

}  // namespace
}  // namespace pelmorant
