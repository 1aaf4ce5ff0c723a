/*
 * Starts real processes, names each in a pid file and checks what KillLeftover does with them. A
 * process is killed only if it runs the runtime's server program and began before the file was
 * written. The pid file is removed in every case, also when its text is no process number.
 */
#include "engine/text/LlamaLeftover.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/text/LlamaServerTestKit.h"
#include "platform/process/ChildProcess.h"

namespace pelmorant {
namespace {

using LlamaLeftoverTest = testing::LlamaServerTest;
using namespace std::chrono_literals;

TEST_F(LlamaLeftoverTest, OnlyOurServerFromBeforeThePidFileIsKilled) {
  WriteModel(catalog_.Fast(), "never-ready\n");
  const auto now = std::filesystem::file_time_type::clock::now();
  const struct {
    std::string Name;
    bool Server;
    std::filesystem::file_time_type Written;
    bool Killed;
  } cases[] = {
      {"our server, started before the file", true, now + 1h, true},
      {"another program", false, now + 1h, false},
      {"a server started after the file", true, now - 1h, false},
  };
  for (const auto& c : cases) {
    const auto program = c.Server ? ServerPath() : std::filesystem::path("/bin/sleep");
    const std::vector<std::string> arguments =
        c.Server ? LlamaServer::Arguments(catalog_.Fast().File.Path, 0, false) : std::vector<std::string>{"1000"};
    auto process = ChildProcess::Start({.Program = program, .Arguments = arguments}, [](std::string_view) {});
    std::filesystem::create_directories(PidFile().parent_path());
    testing::WriteText(PidFile(), std::to_string(process->Id()) + "\n");
    // The time must be set after the text, because writing the file would set it to the present.
    std::filesystem::last_write_time(PidFile(), c.Written);
    KillLeftover(PidFile(), catalog_.Runtime(), log_.Callback());
    EXPECT_FALSE(std::filesystem::exists(PidFile())) << c.Name;
    const std::string line =
        "Text model: killed a llama-server left over from an earlier run (pid " + std::to_string(process->Id()) + ").";
    // The log gathers lines over all cases; the pid in the line tells them apart.
    EXPECT_EQ(log_.Has(line), c.Killed) << c.Name;
    if (c.Killed) {
      // A wait of 0 ms demands that the process has already ended when KillLeftover returns. Exit
      // code 137 is 128 + 9, the form for an end by SIGKILL.
      EXPECT_TRUE(process->WaitForExit(0ms)) << c.Name;
      EXPECT_EQ(process->ExitCode(), 137) << c.Name;
    } else {
      EXPECT_FALSE(process->HasExited()) << c.Name;
      process->Kill();
    }
  }
}

TEST_F(LlamaLeftoverTest, APidFileWithoutANumberIsRemovedAndIgnored) {
  // "12abc" must not pass as pid 12, and -1 must not reach kill(), where it means every process
  // the caller may signal.
  for (const std::string text : {"abc", "", "12abc", "-1"}) {
    std::filesystem::create_directories(PidFile().parent_path());
    testing::WriteText(PidFile(), text);
    KillLeftover(PidFile(), catalog_.Runtime(), log_.Callback());
    EXPECT_FALSE(std::filesystem::exists(PidFile())) << text;
  }
  KillLeftover(PidFile(), catalog_.Runtime(), log_.Callback());  // no file: nothing to do
  EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
}  // namespace pelmorant
