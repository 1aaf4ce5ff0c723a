/*
 * Checks what an uncaught exception leaves behind when the fatal handler is installed. The death
 * tests fork a child that starts an engine and lets threads throw; the parent waits for SIGABRT,
 * then reads the log file and tries to open the feed's section. Parent and child share only the
 * temp folder, the environment and the feed name, all fixed before the fork. The last test calls
 * the handler directly in the test process, where it returns instead of ending the program.
 */
#include "Pelmorant.App/shell/FatalHandler.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/camera/PelmorantEngine.h"
#include "engine/live/SyntheticLiveSource.h"
#include "model/data/RollingLog.h"
#include "model/feed/OutputFeedName.h"
#include "model/time/TimeProvider.h"
#include "platform/shm/SharedSection.h"
#include "support/Files.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::ScopedEnvironment;
using testing::TempFolder;

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search goes on one character past each match, so overlapping matches count too: "aa" in
  // "aaa" gives 2.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// In a child process (the death test's): an engine runs on the synthetic pattern under the
// installed fatal handler, and `threads` threads throw at once.
[[noreturn]] void RunEngineAndThrowOn(int threads, const fs::path& folder, const std::string& feedName) {
  const auto log =
      std::make_shared<RollingLog>(folder / "logs" / "app.log", 1'048'576, std::make_shared<SystemTimeProvider>());
  EngineOptions options;
  options.DataFolder = folder;
  options.FaceModelsFolder = folder / "models";
  options.SectionName = feedName;
  options.CreateVirtualCamera = false;
  const auto logLine = [log](const std::string& line) { log->Write(line); };
  const std::shared_ptr<PelmorantEngine> engine =
      PelmorantEngine::StartAsync(options, std::make_shared<SyntheticLiveSource>(), logLine).Engine;
  // The exit codes 3 and 4 are not SIGABRT, so a child that has no engine or outlives the throw
  // fails the parent's check.
  if (!engine) std::_Exit(3);
  // Statics are made once per process; each death test forks its own child, so each gets a handler
  // bound to its own engine.
  static std::atomic<int> quitting{0};
  static FatalHandler handler(logLine, quitting, [engine] { return engine; });
  handler.Install();
  // Holds every thrower until the last one arrives: with two threads, the first waits for the
  // second, so both throw close together.
  std::latch ready(threads);
  std::vector<std::thread> throwers;
  for (int i = 0; i < threads; ++i) {
    throwers.emplace_back([&ready, i] {
      ready.arrive_and_wait();
      // An exception that leaves a thread's function calls std::terminate, which is how it reaches
      // the installed handler.
      throw std::runtime_error("worker " + std::to_string(i) + " failed");
    });
  }
  for (auto& thrower : throwers) thrower.join();
  std::_Exit(4);  // not reached: the first throw ends the process
}

class FatalHandlerDeathTest : public ::testing::Test {
 protected:
  // The child is forked, so it writes where this test reads: the same folder and feed name.
  FatalHandlerDeathTest() { GTEST_FLAG_SET(death_test_style, "fast"); }

  const TempFolder folder_;
  // Must stay below folder_, whose path it needs when it is built; the forked child inherits the
  // variable.
  const ScopedEnvironment environment_{{"XDG_RUNTIME_DIR", folder_.Path().string()}};
  const std::string feedName_ = OutputFeedName::New();
};

TEST_F(FatalHandlerDeathTest, AnExceptionNoCodeCaughtIsLoggedAndTheEngineStopped) {
  // The child has ended when this returns, so the log is complete when read. The empty pattern
  // accepts any stderr output.
  EXPECT_EXIT(RunEngineAndThrowOn(1, folder_.Path(), feedName_), ::testing::KilledBySignal(SIGABRT), "");
  const std::string log = ReadText(folder_ / "logs" / "app.log");
  EXPECT_NE(log.find("Z Fatal unhandled exception: std::runtime_error: worker 0 failed\r\n"), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, "Engine stopped after the fatal error: virtual camera removed, Live Source released.\r\n"), 1u)
      << log;
  EXPECT_FALSE(SharedSection::Open(feedName_, SharedAccess::ReadOnly).has_value()) << "the Output Feed is gone";
}

TEST_F(FatalHandlerDeathTest, TwoFatalErrorsAtOnceStopTheEngineOnceAndEnd) {
  EXPECT_EXIT(RunEngineAndThrowOn(2, folder_.Path(), feedName_), ::testing::KilledBySignal(SIGABRT), "");
  const std::string log = ReadText(folder_ / "logs" / "app.log");
  // The process may end before the second thread's line is written, so one or two lines are right,
  // and either worker may come first. The stop line must still appear exactly once.
  EXPECT_GE(CountOf(log, "Z Fatal unhandled exception: std::runtime_error: worker "), 1u) << log;
  EXPECT_EQ(CountOf(log, "Engine stopped after the fatal error: virtual camera removed, Live Source released.\r\n"), 1u)
      << log;
  EXPECT_FALSE(SharedSection::Open(feedName_, SharedAccess::ReadOnly).has_value()) << "the Output Feed is gone";
}

TEST(FatalHandlerTest, WithoutAnEngineOnlyTheLineIsLogged) {
  std::vector<std::string> lines;
  std::atomic<int> quitting{0};
  FatalHandler handler([&lines](const std::string& line) { lines.push_back(line); }, quitting,
                       [] { return std::shared_ptr<PelmorantEngine>(); });
  handler.Handle(std::make_exception_ptr(std::logic_error("bad state")));
  // The callback gets the bare line; the line end seen in the file of the death tests is added by
  // the log.
  EXPECT_EQ(lines, std::vector<std::string>{"Fatal unhandled exception: std::logic_error: bad state"});
  EXPECT_EQ(quitting.load(), 1);
  // A second fatal error after the first one's stop only logs.
  handler.Handle(std::make_exception_ptr(std::logic_error("again")));
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace pelmorant
