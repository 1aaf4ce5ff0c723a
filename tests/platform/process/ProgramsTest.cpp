#include "platform/process/Programs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/PlatformError.h"
#include "support/FakePrograms.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::LinePipe;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteFakeProgram;

TEST(ProgramsTest, RunProgramPassesEachArgumentLiterallyAndReturnsTheExitCode) {
  const TempFolder folder;
  WriteFakeProgram(folder / "echo-args", "for a in \"$@\"; do echo \"[$a]\"; done > \"$OUT\"\nexit 7\n");
  setenv("OUT", (folder / "out").c_str(), 1);
  const int code = RunProgram(folder / "echo-args", {"two words", "$(touch pwned)", "it's", ""});
  unsetenv("OUT");
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ReadText(folder / "out"), "[two words]\n[$(touch pwned)]\n[it's]\n[]\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(ProgramsTest, RunProgramReportsASignalAsAnExitCodeAbove128) {
  const TempFolder folder;
  WriteFakeProgram(folder / "killed", "kill -TERM $$\n");
  EXPECT_EQ(RunProgram(folder / "killed", {}), 128 + 15);
}

TEST(ProgramsTest, RunProgramThrowsWhenTheProgramIsMissing) {
  const TempFolder folder;
  EXPECT_THROW(RunProgram(folder / "missing", {}), PlatformError);
}

TEST(ProgramsTest, StartDetachedProgramRunsInItsFolderInASessionOfItsOwnAndIsNoChildOfOurs) {
  const TempFolder folder;
  std::filesystem::create_directory(folder / "work");
  LinePipe pipe(folder / "pipe");
  WriteFakeProgram(folder / "report",
                   "echo \"$(pwd) $1 $PPID $(cut -d' ' -f6 /proc/$$/stat)\" > \"" + pipe.Path().string() + "\"\n");
  StartDetachedProgram(folder / "report", {"arg"}, folder / "work");
  const std::string line = pipe.ReadLine();
  const std::string expectedStart = (folder / "work").string() + " arg ";
  ASSERT_EQ(line.substr(0, expectedStart.size()), expectedStart) << line;
  int parent = 0, session = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + expectedStart.size(), "%d %d", &parent, &session), 2) << line;
  EXPECT_NE(parent, getpid());
  EXPECT_NE(session, getsid(0)) << "the program runs in a session of its own";
}

TEST(ProgramsTest, AnInstalledCopyRunsFromBelowItsPrefix) {
  const TempFolder folder;
  const struct {
    std::filesystem::path Program;
    bool Below;
  } cases[] = {{folder / "prefix" / "bin" / "pelmorant", true},
               {folder / "prefix" / "bin" / ".." / ".." / "elsewhere" / "pelmorant", false},
               {folder / "prefix-other" / "pelmorant", false},
               {folder / "pelmorant", false}};
  for (const auto& c : cases) EXPECT_EQ(RunsFromBelow(c.Program, folder / "prefix"), c.Below) << c.Program;
  EXPECT_EQ(CurrentProcessId(), getpid());
}

}  // namespace
}  // namespace pelmorant
