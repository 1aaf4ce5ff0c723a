/*
 * Launches llama-server, polls it until it is healthy and hands out its address and key, then
 * stops it on request or after idling. A start passes the gate, reuses a matching live server or
 * stops the old one, and then launches: leftover cleanup, process start, pid file, health loop.
 * The process moves from Starting to Running under Lock, and Stop empties both slots, so a launch
 * learns that it was stopped by no longer finding its process in Starting. The coroutines and the
 * idle timer work on the shared State, not on the LlamaServer object.
 */
#include "engine/text/LlamaServer.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "engine/camera/EngineServices.h"
#include "engine/text/LlamaLeftover.h"
#include "engine/text/LlamaOutputTail.h"
#include "model/core/AsyncGate.h"
#include "model/core/Cancellation.h"
#include "model/core/ExceptionText.h"
#include "model/core/Mutex.h"
#include "model/core/RunOffThread.h"
#include "model/rewrite/TextRewriter.h"
#include "model/text/DocumentText.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SecureRandom.h"
#include "platform/net/FreePort.h"

namespace pelmorant {
namespace {

constexpr const char* kMissingRuntimeMessage =
    "The AI runtime for the text model is missing. In Settings › System remove the text model and download it again.";
constexpr const char* kStoppedWhileLoadingMessage = "The text model was stopped before it finished loading.";
constexpr const char* kTooLongMessage =
    "The text model took too long to load. Try again, or choose a smaller one in Settings › System.";
// How long the output of an ended server may take to arrive in full.
constexpr std::chrono::seconds kOutputEndWait{1};

// The two-digit format keeps leading zeros (10 becomes "0a"), so 24 random bytes always give 48
// characters.
std::string NewLaunchKey() {
  std::uint8_t bytes[24];
  FillSecureRandom(bytes);
  std::string key;
  for (const std::uint8_t byte : bytes) key += fmt::format("{:02x}", byte);
  return key;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

// Shared by the server object, its coroutines and the pool work, and it lives until the last of
// them lets go. Lock guards the two process slots and what belongs to them. StartGate is separate
// because it is held across waits, which Lock must not be.
struct LlamaServer::State {
  State(TextCatalog catalog, std::filesystem::path dataFolder, const HttpClient& client, bool useGpu,
        LlamaServerSettings settings)
      : Catalog(std::move(catalog)),
        PidFile(std::move(dataFolder) / "llama-server.pid"),
        Client(client),
        UseGpu(useGpu),
        Settings(std::move(settings)) {
    if (!Settings.Pool) Settings.Pool = EngineThreadPool();
  }

  const TextCatalog Catalog;
  const std::filesystem::path PidFile;
  const HttpClient& Client;
  const bool UseGpu;
  LlamaServerSettings Settings;
  AsyncGate StartGate;
  // Shared on its own, so that the output handler can keep adding lines without keeping the whole
  // State alive.
  const std::shared_ptr<LlamaOutputTail> Tail = std::make_shared<LlamaOutputTail>(kTailLines);

  Mutex Lock;
  std::shared_ptr<ChildProcess> Starting GUARDED_BY(Lock);
  std::shared_ptr<ChildProcess> Running GUARDED_BY(Lock);
  std::optional<TextModel> RunningModel GUARDED_BY(Lock);
  std::optional<TextEndpoint> Endpoint GUARDED_BY(Lock);
  std::unique_ptr<IOneShotTimer> IdleTimer GUARDED_BY(Lock);
  // Set by Dispose: a start that still comes launches nothing.
  bool Disposed GUARDED_BY(Lock) = false;

  // Empties both slots in one locked step but kills outside the lock, so other callers do not wait
  // for the system. Calling it with nothing running does nothing.
  void Stop() EXCLUDES(Lock) {
    std::shared_ptr<ChildProcess> running;
    std::shared_ptr<ChildProcess> starting;
    {
      MutexLock lock(Lock);
      running = std::move(Running);
      starting = std::move(Starting);
      Running = nullptr;
      Starting = nullptr;
      RunningModel.reset();
      Endpoint.reset();
      // Disarmed but kept: the next server that becomes ready uses the same timer.
      if (IdleTimer) IdleTimer->Disarm();
    }
    if (running) Release(std::move(running));
    // Only killed, not released: the launch loop still holds this process, sees that it has ended,
    // and removes the pid file and logs the stop itself.
    if (starting) Kill(*starting);
  }

  void MarkUsed() EXCLUDES(Lock) {
    MutexLock lock(Lock);
    // Without a timer no server has become ready yet, so there is no countdown to restart.
    if (IdleTimer) IdleTimer->Arm(Settings.IdleTime);
  }

  void Kill(ChildProcess& process) {
    try {
      if (!process.HasExited()) process.Kill();
    } catch (const PlatformError& error) {
      Settings.Log(std::string("Text model: could not stop it: ") + error.what());
    }
  }

  // The pid file goes after the kill, so a crash between the two still leaves the next launch a
  // pid to clean up.
  void Release(std::shared_ptr<ChildProcess> process) {
    Kill(*process);
    process.reset();
    std::error_code ignored;
    std::filesystem::remove(PidFile, ignored);
    Settings.Log("Text model: stopped.");
  }

  // Forgets `process` as the starting process when it still is; returns whether it was.
  bool ForgetStarting(const std::shared_ptr<ChildProcess>& process) EXCLUDES(Lock) {
    MutexLock lock(Lock);
    if (Starting != process) return false;
    Starting = nullptr;
    return true;
  }

  // Failures are only logged and the launch goes on: the pid file matters for cleanup after a
  // crash, not for serving requests.
  void RecordAndGuard(const ChildProcess& process) {
    try {
      Settings.Started(process);
      std::filesystem::create_directories(PidFile.parent_path());
      std::ofstream out(PidFile, std::ios::binary | std::ios::trunc);
      out << process.Id();
      out.close();
      // Checked after close because buffered text may reach the disk only then.
      if (!out) throw std::system_error(errno, std::generic_category(), "Could not write " + PidFile.string());
    } catch (const PlatformError& error) {
      Settings.Log(std::string("Text model: could not record or guard the process: ") + error.what());
    } catch (const std::system_error& error) {
      Settings.Log(std::string("Text model: could not record or guard the process: ") + error.what());
    }
  }
};

LlamaServer::LlamaServer(TextCatalog catalog, std::filesystem::path dataFolder, const HttpClient& client, bool useGpu,
                         LlamaServerSettings settings)
    : state_(std::make_shared<State>(std::move(catalog), std::move(dataFolder), client, useGpu, std::move(settings))) {}

LlamaServer::~LlamaServer() { Dispose(); }

bool LlamaServer::IsRunning() {
  const auto chosen = state_->Catalog.Choose();
  MutexLock lock(state_->Lock);
  // A server loaded with another model than the one chosen now counts as not running, which
  // matches the reuse test in StartOn.
  return state_->Running && !state_->Running->HasExited() && state_->RunningModel == chosen;
}

void LlamaServer::MarkUsed() { state_->MarkUsed(); }

void LlamaServer::Stop() { state_->Stop(); }

// A second call finds the slots and the timer empty, so the destructor may follow an explicit
// Dispose.
void LlamaServer::Dispose() {
  {
    MutexLock lock(state_->Lock);
    state_->Disposed = true;
  }
  state_->Stop();
  std::unique_ptr<IOneShotTimer> timer;
  {
    MutexLock lock(state_->Lock);
    timer = std::move(state_->IdleTimer);
  }
  timer.reset();  // outside the lock: its callback takes it
}

Task<Result<TextEndpoint>> LlamaServer::StartAsync(IExecutor& resumeOn, std::stop_token cancel) {
  return StartOn(state_, resumeOn, std::move(cancel));
}

// Takes the state by value so that the coroutine keeps it alive through its waits.
Task<Result<TextEndpoint>> LlamaServer::StartOn(std::shared_ptr<State> state, IExecutor& resumeOn,
                                                std::stop_token cancel) {
  // Lets one start through at a time. A second caller waits for the first launch and then normally
  // finds its server running, instead of loading the model twice.
  co_await state->StartGate.EnterAsync(resumeOn, cancel);
  const AsyncGate::Held held(state->StartGate);
  const auto model = state->Catalog.Choose();
  // Returns before Stop, so a server that already runs is left as it is.
  if (!model) co_return Result<TextEndpoint>::Fail(*TextRewriter::Message(RewriteBlock::NeedsModel));
  {
    MutexLock lock(state->Lock);
    if (state->Disposed) co_return Result<TextEndpoint>::Fail(kStoppedWhileLoadingMessage);
    if (state->Running && !state->Running->HasExited() && state->RunningModel == model && state->Endpoint) {
      if (state->IdleTimer) state->IdleTimer->Arm(state->Settings.IdleTime);
      co_return Result<TextEndpoint>::Success(*state->Endpoint);
    }
  }
  // Clears away a server that has ended or holds another model, along with its pid file, before a
  // new one is launched.
  state->Stop();
  const auto server = state->Catalog.Runtime().ServerPath();
  if (!server) co_return Result<TextEndpoint>::Fail(kMissingRuntimeMessage);
  co_return co_await Launch(state, *model, *server, resumeOn, cancel);
}

Task<Result<TextEndpoint>> LlamaServer::Launch(std::shared_ptr<State> state, TextModel model,
                                               std::filesystem::path server, IExecutor& resumeOn,
                                               std::stop_token cancel) {
  // Named before the wait: g++ 12 destroys a temporary in a co_await expression twice.
  std::function<bool()> killLeftover = [state] {
    // Must finish before RecordAndGuard writes the new pid, because it reads and removes the same
    // file.
    KillLeftover(state->PidFile, state->Catalog.Runtime(), state->Settings.Log);
    return true;
  };
  co_await RunOffThread<bool>(*state->Settings.Pool, resumeOn, std::move(killLeftover));
  // Nothing has been started yet, so cancellation can simply throw here; later it has to release
  // the process first.
  ThrowIfCancellationRequested(cancel);

  const int port = FreePort();
  const std::string key = NewLaunchKey();
  const ChildProcessStart start = StartInfo(server, model.File.Path, port, key, state->UseGpu);
  // Keeps lines of an earlier server out of this launch's failure message.
  state->Tail->Clear();
  std::shared_ptr<ChildProcess> process;
  // The failure's message for the user, and its whole text for the log.
  std::optional<std::pair<std::string, std::string>> startFailure;
  try {
    process = state->Settings.StartProcess(start,
                                           [tail = state->Tail](std::string_view line) { tail->Add(ValidUtf8(line)); });
    if (!process) startFailure.emplace("the process did not start", "the process did not start");
  } catch (const PlatformError& error) {
    startFailure.emplace(error.what(), DescribeException(std::current_exception()));
  } catch (const std::system_error& error) {
    startFailure.emplace(error.what(), DescribeException(std::current_exception()));
  } catch (const std::logic_error& error) {
    startFailure.emplace(error.what(), DescribeException(std::current_exception()));
  }
  if (startFailure) {
    state->Settings.Log("Text model: llama-server did not start: " + startFailure->second);
    co_return Result<TextEndpoint>::Fail("The text model could not be started (" + startFailure->first +
                                         "). Try again, or remove it in Settings › System and download it again.");
  }

  {
    MutexLock lock(state->Lock);
    // From here on Stop can reach the process from another thread, while the model is still
    // loading.
    state->Starting = process;
  }
  state->RecordAndGuard(*process);
  state->Settings.Log(fmt::format("Text model: starting {} on port {} (pid {}).", model.Id, port, process->Id()));
  const TextEndpoint endpoint{"http://127.0.0.1:" + std::to_string(port), key};
  const std::int64_t startTime = state->Settings.Clock->Now();

  // Each pass looks at cancellation, then at the process's end, then at the time limit, and only
  // then asks for health. The exits that give up call ForgetStarting before Release, so the slot
  // does not keep a dead process.
  for (;;) {
    if (cancel.stop_requested()) {
      state->ForgetStarting(process);
      state->Release(std::move(process));
      throw OperationCanceled();
    }
    if (process->HasExited()) {
      bool stillStarting = false;
      {
        MutexLock lock(state->Lock);
        // False when Stop has emptied the slot. The exit code would then only reflect that kill,
        // so the user is told of the stop instead.
        stillStarting = state->Starting == process;
      }
      // The last lines may still be on their way when the end is seen.
      process->WaitForOutputEnd(kOutputEndWait);
      const auto lines = state->Tail->Lines();
      const std::string message =
          stillStarting ? ExitMessage(process->ExitCode().value_or(-1), lines) : kStoppedWhileLoadingMessage;
      state->Settings.Log("Text model: " + message + "\n" + JoinedLines(lines));
      state->ForgetStarting(process);
      state->Release(std::move(process));
      co_return Result<TextEndpoint>::Fail(message);
    }
    // Tested once per pass, so a launch can overrun the 180 s by about one health check and one
    // poll wait.
    if (state->Settings.Clock->Now() - startTime > kReadyLimit) {
      state->Settings.Log(fmt::format("Text model: not ready after {} s.\n{}", kReadyLimit / kTicksPerSecond,
                                      JoinedLines(state->Tail->Lines())));
      state->ForgetStarting(process);
      state->Release(std::move(process));
      co_return Result<TextEndpoint>::Fail(kTooLongMessage);
    }
    bool healthy = false;
    try {
      std::string url = endpoint.BaseAddress + "/health";
      healthy = co_await HealthyAsync(state, std::move(url), resumeOn, cancel);
    } catch (const OperationCanceled&) {
      continue;  // the next pass releases the process
    }
    // The process may have ended while the health check was on its way back, so it is checked
    // again.
    if (healthy && !process->HasExited()) {
      bool mine = false;
      {
        MutexLock lock(state->Lock);
        // Comparing and promoting under one lock leaves Stop no gap: it finds the process in
        // Starting or in Running, or it came first and the slot is empty.
        if (state->Starting == process) {
          state->Running = process;
          state->RunningModel = model;
          state->Endpoint = endpoint;
          state->Starting = nullptr;
          if (!state->IdleTimer) {
            // A strong pointer would form a cycle, as State owns the timer and the timer its
            // callback.
            state->IdleTimer = state->Settings.Clock->CreateTimer([weak = std::weak_ptr<State>(state)] {
              if (const auto owner = weak.lock()) owner->Stop();
            });
          }
          mine = true;
        }
      }
      if (!mine) {
        // Stop got in between the health answer and the promotion, so this launch must not hand
        // out its endpoint.
        state->Release(std::move(process));
        co_return Result<TextEndpoint>::Fail(kStoppedWhileLoadingMessage);
      }
      state->Settings.Log("Text model: " + model.Id + " ready.");
      // The idle countdown begins when the server is ready, so loading time does not count against
      // it.
      state->MarkUsed();
      co_return Result<TextEndpoint>::Success(endpoint);
    }
    try {
      co_await state->Settings.Clock->DelayAsync(kPollInterval, resumeOn, cancel);
    } catch (const OperationCanceled&) {
      // the next pass releases the process
    }
  }
}

// Runs one blocking request on the pool. False means "not ready yet" and leads to another poll;
// only the caller's cancellation throws.
Task<bool> LlamaServer::HealthyAsync(std::shared_ptr<State> state, std::string url, IExecutor& resumeOn,
                                     std::stop_token cancel) {
  std::function<bool()> check = [state, url, cancel] {
    std::stop_source limit;
    // Joins the caller's stop and the time limit into one token for the request. Both callbacks
    // refer to `limit`, so they are declared after it and destroyed before it.
    const std::stop_callback forward(cancel, [&limit] { limit.request_stop(); });
    const auto timer = state->Settings.Clock->CreateTimer([&limit] { limit.request_stop(); });
    timer->Arm(kHealthLimit);
    try {
      const auto response = state->Client.Get(url, limit.get_token());
      std::string body;
      std::byte buffer[4096];
      while (const std::size_t count = response->Read(buffer)) {
        body.append(reinterpret_cast<const char*>(buffer), count);
        if (body.size() > 65536) break;  // a health answer is short
      }
      // Needs a success status as well as the quoted word, so an error page that contains "ok"
      // does not pass.
      return response->IsSuccess() && body.find("\"ok\"") != std::string::npos;
    } catch (const HttpError&) {
      // Either stop can surface as an HttpError; the caller's own token tells a cancellation from
      // a slow or failed check.
      if (cancel.stop_requested()) throw OperationCanceled();
      return false;
    }
  };
  const bool healthy = co_await RunOffThread<bool>(*state->Settings.Pool, resumeOn, std::move(check));
  co_return healthy;
}

}  // namespace pelmorant
