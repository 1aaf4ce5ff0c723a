/*
 * Drives LlamaServer through real child processes, from the launch to an end by stop, disposal,
 * cancellation, idleness or failure. The text in a model's file is the script the launched program
 * follows, so writing a model also decides how the launch goes. Starts run on the fixture's UI
 * thread, and Finish moves the manual clock past the waits between health checks. Tests that must
 * act during loading call Begin instead and wait until the clock is armed before they go on.
 */
#include "engine/text/LlamaServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/text/LlamaJob.h"
#include "engine/text/LlamaServerTestKit.h"
#include "model/core/Cancellation.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant {
namespace {

using testing::LlamaServerTest;

const std::string kLlamaNeedsModel =
    "Rewrite text needs a text model downloaded to this computer. Open Settings › System to download one.";
const std::string kLlamaStoppedWhileLoading = "The text model was stopped before it finished loading.";

// Reads to the end of the stream instead of asking for a size, since files in /proc report a size
// of 0. A file that cannot be opened gives an empty string.
std::string ReadProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A part is added only when its NUL is met, so "a\0b\0" gives "a" and "b" without an empty part at
// the end. Empty parts in between are kept, and text after the last NUL is dropped.
std::vector<std::string> NulSeparated(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '\0') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

// Both ends are included: 6 to 24 gives 19 lines, each with its line break. The prefix "print "
// turns the lines into script commands, and an empty prefix gives the output expected from them.
std::string NumberedLines(int first, int last, const std::string& prefix) {
  std::string text;
  for (int i = first; i <= last; ++i) text += prefix + "line " + std::to_string(i) + "\n";
  return text;
}

TEST_F(LlamaServerTest, AReadyServerHandsOutItsEndpoint) {
  WriteModel(catalog_.Fast(), "print loading\n");
  auto server = MakeServer();
  const auto result = Start(*server);
  ASSERT_TRUE(result.Ok()) << *result.Error();
  const auto& endpoint = result.Value();
  std::smatch port;
  // The group captures the port, which is chosen at the start and needed again for the expected
  // log line.
  ASSERT_TRUE(std::regex_match(endpoint.BaseAddress, port, std::regex("http://127\\.0\\.0\\.1:([0-9]+)")));
  EXPECT_TRUE(std::regex_match(endpoint.ApiKey, std::regex("[0-9a-f]{48}")));
  // The text form of an endpoint must leave out the key, so that printing one does not reveal it.
  EXPECT_EQ(endpoint.ToString().find(endpoint.ApiKey), std::string::npos);
  const auto started = Started();
  ASSERT_EQ(started.size(), 1u);
  const pid_t pid = started[0]->Id();
  EXPECT_EQ(PidFileText(), std::to_string(pid));
  // Comparing the whole list also proves that the program's own output, here "loading", stays out
  // of the log when the start succeeds.
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"Text model: starting text-fast on port " + port[1].str() +
                                                        " (pid " + std::to_string(pid) + ").",
                                                    "Text model: text-fast ready."}));
  EXPECT_TRUE(server->IsRunning());
  server->Stop();
  EXPECT_TRUE(started[0]->HasExited());
  EXPECT_FALSE(std::filesystem::exists(PidFile()));
  EXPECT_TRUE(log_.Has("Text model: stopped."));
  EXPECT_FALSE(server->IsRunning());
}

TEST_F(LlamaServerTest, AServerThatEndsWhileLoadingFailsWithItsLastWords) {
  // The message takes the last line that is not blank and trims it, while the log keeps the lines
  // as they came: in the first case the spaces and the empty third line survive. Without output
  // the message ends in a full stop and the log tail is empty. Of 25 lines the log keeps the last
  // 20, which are 6 to 25. The byte 0xFF is not valid UTF-8 and becomes U+FFFD in both.
  const struct {
    std::string Script;
    std::string Message;
    std::string LogTail;
  } cases[] = {
      {"print first\nerror   bad model file  \nerror \nexit 3\n",
       "The text model stopped while starting (exit code 3): bad model file", "first\n  bad model file  \n"},
      {"exit 4\n", "The text model stopped while starting (exit code 4).", ""},
      {NumberedLines(1, 25, "print ") + "exit 5\n", "The text model stopped while starting (exit code 5): line 25",
       NumberedLines(6, 24, "") + "line 25"},
      {"error broken \xFF line\nexit 6\n", "The text model stopped while starting (exit code 6): broken \uFFFD line",
       "broken \uFFFD line"},
  };
  for (const auto& c : cases) {
    WriteModel(catalog_.Fast(), c.Script);
    auto server = MakeServer();
    const auto result = Start(*server);
    ASSERT_FALSE(result.Ok()) << c.Script;
    EXPECT_EQ(*result.Error(), c.Message);
    // The message and the tail form one log entry with line breaks inside, so a single exact
    // comparison covers both.
    EXPECT_TRUE(log_.Has("Text model: " + c.Message + "\n" + c.LogTail)) << c.Script;
    EXPECT_FALSE(std::filesystem::exists(PidFile()));
    EXPECT_FALSE(server->IsRunning());
  }
}

TEST_F(LlamaServerTest, AServerThatNeverGetsReadyIsStoppedAfterThreeMinutes) {
  WriteModel(catalog_.Fast(), "print still loading\nnever-ready\n");
  auto server = MakeServer();
  auto future = Begin(*server);
  // The output must have arrived before time moves, or the log tail checked below could lack
  // "still loading". The fixture passes a line to the server first and to output_ second, so the
  // server has it by now.
  ASSERT_TRUE(output_.WaitUntil([](const auto& lines) { return !lines.empty(); }));
  ASSERT_TRUE(clock_->WaitUntilArmedFor(LlamaServer::kPollInterval));
  // Lands exactly on the limit, which still counts as in time. The server must then arm another
  // wait, and only the further poll interval takes it past 180 s. Advancing before a wait is armed
  // would leave that wait to begin at the later time.
  clock_->Advance(LlamaServer::kReadyLimit);
  ASSERT_TRUE(clock_->WaitUntilArmedFor(LlamaServer::kPollInterval));
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "180 s is not yet too long";
  clock_->Advance(LlamaServer::kPollInterval);
  const auto result = Finish(future);
  ASSERT_FALSE(result.Ok());
  EXPECT_EQ(*result.Error(),
            "The text model took too long to load. Try again, or choose a smaller one in Settings › System.");
  EXPECT_TRUE(log_.Has("Text model: not ready after 180 s.\nstill loading"));
  EXPECT_TRUE(Started()[0]->HasExited());
  EXPECT_FALSE(std::filesystem::exists(PidFile()));
}

TEST_F(LlamaServerTest, NothingStartsWithoutAModelOrTheRuntime) {
  auto server = MakeServer();
  // The runtime is installed at this point, so only the model is missing. The second start has the
  // model but no runtime folder, and it uses the same server object: a refused start does not
  // block a later one.
  auto result = Start(*server);
  EXPECT_EQ(result.Error(), kLlamaNeedsModel);
  WriteModel(catalog_.Fast(), "");
  std::filesystem::remove_all(catalog_.Runtime().Folder);
  result = Start(*server);
  EXPECT_EQ(result.Error(),
            "The AI runtime for the text model is missing. In Settings › System remove the text model and download it "
            "again.");
  EXPECT_TRUE(Started().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(LlamaServerTest, AServerThatCannotBeStartedIsReportedInWords) {
  WriteModel(catalog_.Fast(), "");
  // Without the execute permission the program is present but cannot be run, so the failure comes
  // from the launch itself and not from the check for a missing runtime.
  std::filesystem::permissions(ServerPath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto server = MakeServer();
  auto result = Start(*server);
  EXPECT_EQ(result.Error(),
            "The text model could not be started (llama-server could not be started (Permission denied)). Try again, "
            "or remove it in Settings › System and download it again.");
  // The log names the exception type, which the message for the user leaves out. Only the
  // beginning is compared.
  EXPECT_TRUE(
      log_.HasStarting("Text model: llama-server did not start: pelmorant::ChildStartError: llama-server could"));

  auto settings = Settings();
  // A null process is the other way a launch can fail. There is no exception to quote then, so the
  // message has a fixed reason in the brackets.
  settings.StartProcess = [](const ChildProcessStart&, ChildProcess::LineHandler) { return nullptr; };
  auto refusing = MakeServer(false, std::move(settings));
  result = Start(*refusing);
  EXPECT_EQ(result.Error(),
            "The text model could not be started (the process did not start). Try again, or remove it in Settings › "
            "System and download it again.");
}

TEST_F(LlamaServerTest, TheServerGetsItsArgumentsFolderAndKey) {
  const auto model = catalog_.Fast().File.Path.string();
  const std::vector<std::string> common = {"-m",        model,    "-c",   "4096",    "-np",         "1",  "--host",
                                           "127.0.0.1", "--port", "5001", "--no-ui", "--reasoning", "off"};
  std::vector<std::string> withGpu = common;
  withGpu.insert(withGpu.end(), {"-ngl", "99"});
  EXPECT_EQ(LlamaServer::Arguments(model, 5001, false), common);
  EXPECT_EQ(LlamaServer::Arguments(model, 5001, true), withGpu);

  WriteModel(catalog_.Fast(), "");
  // Gives the server an inherited library path, to show that its own folder is put in front and
  // the old value is kept after a colon.
  const testing::ScopedEnvironment libraries({{"LD_LIBRARY_PATH", "/opt/elsewhere"}});
  for (const bool useGpu : {false, true}) {
    auto server = MakeServer(useGpu);
    const auto result = Start(*server);
    ASSERT_TRUE(result.Ok()) << *result.Error();
    // Started() keeps growing over the loop, so the second round must take the last entry, not the
    // first.
    const pid_t pid = Started().back()->Id();
    const auto port = result.Value().BaseAddress.substr(result.Value().BaseAddress.rfind(':') + 1);
    // The command line in /proc begins with the program itself, which Arguments() does not
    // include.
    std::vector<std::string> expected = {ServerPath().string()};
    const auto arguments = LlamaServer::Arguments(model, std::stoi(port), useGpu);
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    const std::string commandLine = ReadProcFile(pid, "cmdline");
    EXPECT_EQ(NulSeparated(commandLine), expected);
    // On Linux other users can normally read a process's command line but not its environment,
    // which is why the key travels in LLAMA_API_KEY.
    EXPECT_EQ(commandLine.find(result.Value().ApiKey), std::string::npos) << "the key is never on the command line";
    const auto environment = NulSeparated(ReadProcFile(pid, "environ"));
    EXPECT_NE(std::find(environment.begin(), environment.end(), "LLAMA_API_KEY=" + result.Value().ApiKey),
              environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(),
                        "LD_LIBRARY_PATH=" + ServerPath().parent_path().string() + ":/opt/elsewhere"),
              environment.end());
    // The cwd link shows the resolved path, so the expected folder is resolved too, in case the
    // temporary folder lies behind a symbolic link.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd"),
              std::filesystem::canonical(ServerPath().parent_path()));
  }
}

TEST_F(LlamaServerTest, TwoOverlappingStartsLaunchOnce) {
  WriteModel(catalog_.Fast(), "ready-after 2\n");
  auto server = MakeServer();
  // Both starts are posted before either is finished, and the script delays readiness so that the
  // second meets a launch under way. It must join that launch: equal results and one process.
  auto first = Begin(*server);
  auto second = Begin(*server);
  const auto firstResult = Finish(first);
  const auto secondResult = Finish(second);
  ASSERT_TRUE(firstResult.Ok());
  EXPECT_EQ(secondResult, firstResult);
  EXPECT_EQ(Started().size(), 1u);
}

TEST_F(LlamaServerTest, ABetterModelReplacesTheFastOneAtTheNextStart) {
  WriteModel(catalog_.Fast(), "");
  auto server = MakeServer();
  ASSERT_TRUE(Start(*server).Ok());
  EXPECT_TRUE(server->IsRunning());
  // Nothing tells the server about the new file. IsRunning turns false because the running model
  // is no longer the one to use, and the next start ends the old process and launches the better
  // model.
  WriteModel(catalog_.Better(), "");
  EXPECT_FALSE(server->IsRunning());
  const auto result = Start(*server);
  ASSERT_TRUE(result.Ok());
  const auto started = Started();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_TRUE(started[0]->HasExited());
  EXPECT_FALSE(started[1]->HasExited());
  EXPECT_TRUE(log_.HasStarting("Text model: starting text-better on port "));
  EXPECT_TRUE(server->IsRunning());
}

TEST_F(LlamaServerTest, StopWhileLoadingEndsTheLaunch) {
  WriteModel(catalog_.Fast(), "never-ready\n");
  auto server = MakeServer();
  auto future = Begin(*server);
  // An armed poll wait proves that the process exists and loading has begun. Stopping earlier
  // could come before the launch, and Started()[0] would have no entry.
  ASSERT_TRUE(clock_->WaitUntilArmedFor(LlamaServer::kPollInterval));
  server->Stop();
  const auto result = Finish(future);
  // Stop ends the pending start with an error result, while cancelling through the token makes it
  // throw.
  EXPECT_EQ(result.Error(), kLlamaStoppedWhileLoading);
  EXPECT_TRUE(Started()[0]->HasExited());
  EXPECT_FALSE(std::filesystem::exists(PidFile()));
}

TEST_F(LlamaServerTest, AStartAfterDisposeLaunchesNothing) {
  WriteModel(catalog_.Fast(), "");
  auto server = MakeServer();
  ASSERT_TRUE(Start(*server).Ok());
  server->Dispose();
  EXPECT_TRUE(Started()[0]->HasExited());
  // Dispose is final: unlike after Stop or an idle end, a later start is refused, and the count
  // below stays at one process.
  EXPECT_EQ(Start(*server).Error(), kLlamaStoppedWhileLoading);
  EXPECT_EQ(Started().size(), 1u);
}

TEST_F(LlamaServerTest, CancellingWhileLoadingEndsTheLaunchAsCancelled) {
  WriteModel(catalog_.Fast(), "never-ready\n");
  auto server = MakeServer();
  std::stop_source cancel;
  auto future = Begin(*server, cancel.get_token());
  ASSERT_TRUE(clock_->WaitUntilArmedFor(LlamaServer::kPollInterval));
  cancel.request_stop();
  // Calls get() directly because Finish would move the clock. Cancelling must break off the wait
  // by itself, and the exception reaches the future through the error handler in Begin.
  EXPECT_THROW(future.get(), OperationCanceled);
  EXPECT_TRUE(Started()[0]->HasExited());
  EXPECT_FALSE(std::filesystem::exists(PidFile()));
  EXPECT_TRUE(log_.Has("Text model: stopped."));
}

TEST_F(LlamaServerTest, TenIdleMinutesStopTheServerAndUseRearmsTheCountdown) {
  WriteModel(catalog_.Fast(), "");
  auto server = MakeServer();
  ASSERT_TRUE(Start(*server).Ok());
  // One second short of the 600 s limit. After MarkUsed another 2 s would make 601 s on the old
  // countdown but are only 2 s on the new one; the 598 s that follow complete its 600 s.
  clock_->Advance(599 * kTicksPerSecond);
  EXPECT_TRUE(server->IsRunning());
  server->MarkUsed();
  clock_->Advance(2 * kTicksPerSecond);
  EXPECT_TRUE(server->IsRunning()) << "the countdown started again";
  EXPECT_FALSE(log_.Has("Text model: stopped."));
  clock_->Advance(598 * kTicksPerSecond);
  EXPECT_FALSE(server->IsRunning());
  EXPECT_TRUE(Started()[0]->HasExited());
  EXPECT_TRUE(log_.Has("Text model: stopped."));
  // An idle stop leaves the server usable, so this start launches a second process.
  EXPECT_TRUE(Start(*server).Ok()) << "the next request starts it again";
  EXPECT_EQ(Started().size(), 2u);
}

TEST_F(LlamaServerTest, TheLastLineBeforeAnEndIsNeverLost) {
  WriteModel(catalog_.Fast(), NumberedLines(1, 5, "print ") + "error the very last words\nexit 2\n");
  auto server = MakeServer();
  int kept = 0;
  // The program exits right after its last line, so the exit can be noticed before the output has
  // been read. Twenty launches give that race a chance to show, and ADD_FAILURE lets the loop run
  // on and print each wrong result.
  for (int launch = 0; launch < 20; ++launch) {
    const auto result = Start(*server);
    if (result.Error() == "The text model stopped while starting (exit code 2): the very last words") {
      ++kept;
    } else {
      ADD_FAILURE() << result.ToString();
    }
  }
  EXPECT_EQ(kept, 20);
}

TEST_F(LlamaServerTest, ADeadProxyChangesNothing) {
  WriteModel(catalog_.Fast(), "");
  const testing::ScopedEnvironment proxy({{"http_proxy", "http://127.0.0.1:9"}, {"no_proxy", ""}});
  auto server = MakeServer();
  EXPECT_TRUE(Start(*server).Ok());
}

TEST_F(LlamaServerTest, TheTieToPelmorantsLifeHoldsSoNothingIsLogged) {
  WriteModel(catalog_.Fast(), "");
  auto settings = Settings();
  // The hook runs LlamaJob::Assign on the launched process with the fixture's log, so a failed tie
  // would show up among the lines searched below.
  settings.Started = [this](const ChildProcess& process) { LlamaJob::Assign(process, log_.Callback()); };
  auto server = MakeServer(false, std::move(settings));
  ASSERT_TRUE(Start(*server).Ok());
  EXPECT_FALSE(log_.HasStarting("Text model: could not tie"));
}

}  // namespace
}  // namespace pelmorant
