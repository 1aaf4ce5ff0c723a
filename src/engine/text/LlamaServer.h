#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/text/ITextServer.h"
#include "engine/text/TextEndpoint.h"
#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/models/TextCatalog.h"
#include "model/time/Clock.h"
#include "model/time/Ticks.h"
#include "platform/net/HttpClient.h"
#include "platform/process/ChildProcess.h"

namespace pelmorant {

// What a LlamaServer may be given at construction; each has a default.
struct LlamaServerSettings {
  // One line into the application log.
  std::function<void(const std::string&)> Log = [](const std::string&) {};
  // Receives each newly started server process.
  std::function<void(const ChildProcess&)> Started = [](const ChildProcess&) {};
  // Starts a process: the platform's by default; a null result counts as a start failure.
  std::function<std::shared_ptr<ChildProcess>(const ChildProcessStart&, ChildProcess::LineHandler)> StartProcess =
      &ChildProcess::Start;
  // Elapsed time, the waits between health checks, their time limit and the idle timer.
  std::shared_ptr<IClock> Clock = std::make_shared<SystemClock>();
  std::int64_t IdleTime = 600 * kTicksPerSecond;
  // Where the leftover cleanup and the health checks run (they block).
  std::shared_ptr<IExecutor> Pool;
};

// Runs llama.cpp's server program for the text tools: started on demand on a free loopback port
// with a key of its own, handed out once it reports healthy, stopped after an idle time, and
// cleaned up after a crash of an earlier run ("llama-server.pid" in the data folder).
class LlamaServer final : public ITextServer {
 public:
  // `client` serves the health checks and must outlive the server.
  LlamaServer(TextCatalog catalog, std::filesystem::path dataFolder, const HttpClient& client, bool useGpu,
              LlamaServerSettings settings = {});
  // Dispose.
  ~LlamaServer() override;
  LlamaServer(const LlamaServer&) = delete;
  LlamaServer& operator=(const LlamaServer&) = delete;

  bool IsRunning() override;
  Task<Result<TextEndpoint>> StartAsync(IExecutor& resumeOn, std::stop_token cancel) override;
  void MarkUsed() override;
  // Ends the running server and any launch under way. Safe from any thread at any time.
  void Stop();
  // Stop, then ends the idle timer (waiting for a callback that runs).
  void Dispose();

  static constexpr std::int64_t kReadyLimit = 180 * kTicksPerSecond;
  static constexpr std::int64_t kPollInterval = 250 * kTicksPerMillisecond;
  static constexpr std::int64_t kHealthLimit = 2 * kTicksPerSecond;
  static constexpr std::size_t kTailLines = 20;

  // The server's command line after the program, in order.
  static std::vector<std::string> Arguments(const std::filesystem::path& model, int port, bool useGpu);
  // How a launch starts the server: in its own folder, with the launch key in "LLAMA_API_KEY" and
  // the server's folder first in the library path (its libraries sit beside it).
  static ChildProcessStart StartInfo(const std::filesystem::path& server, const std::filesystem::path& model, int port,
                                     const std::string& key, bool useGpu);
  // Why a launch failed when the server ended while loading.
  static std::string ExitMessage(int exitCode, const std::vector<std::string>& lines);

 private:
  struct State;
  static Task<Result<TextEndpoint>> StartOn(std::shared_ptr<State> state, IExecutor& resumeOn, std::stop_token cancel);
  static Task<Result<TextEndpoint>> Launch(std::shared_ptr<State> state, TextModel model, std::filesystem::path server,
                                           IExecutor& resumeOn, std::stop_token cancel);
  static Task<bool> HealthyAsync(std::shared_ptr<State> state, std::string url, IExecutor& resumeOn,
                                 std::stop_token cancel);

  std::shared_ptr<State> state_;
};

}  // namespace pelmorant
