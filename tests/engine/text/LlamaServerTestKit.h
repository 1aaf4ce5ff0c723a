#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/text/LlamaServer.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "model/models/TextCatalog.h"
#include "platform/net/HttpClient.h"
#include "platform/process/ChildProcess.h"
#include "support/Files.h"
#include "support/ManualClock.h"
#include "support/OutputLines.h"
#include "support/TempFolder.h"

namespace pelmorant::testing {

// Log lines collected from any thread.
class LogLines {
 public:
  std::function<void(const std::string&)> Callback() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool Has(const std::string& line) const {
    const auto all = Lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  bool HasStarting(const std::string& prefix) const {
    const auto all = Lines();
    return std::any_of(all.begin(), all.end(), [&](const std::string& line) { return line.starts_with(prefix); });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A data folder, a models folder with the stand-in server installed, a clock the test moves and
// a thread that stands for the UI thread, where every start continues.
class LlamaServerTest : public ::testing::Test {
 protected:
  using StartResult = Result<TextEndpoint>;

  LlamaServerTest() { InstallServer(); }

  // Copies the stand-in as "llama-server" into a subfolder of the runtime folder.
  void InstallServer() {
    const auto target = ServerPath();
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(PELMORANT_FAKE_LLAMA_SERVER, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  }
  std::filesystem::path ServerPath() const { return catalog_.Runtime().Folder / "build" / "bin" / "llama-server"; }

  // The model's file holds the stand-in's script.
  void WriteModel(const TextModel& model, const std::string& script) {
    std::filesystem::create_directories(model.File.Path.parent_path());
    WriteText(model.File.Path, script);
  }

  std::filesystem::path PidFile() const { return folder_ / "Data" / "llama-server.pid"; }
  std::string PidFileText() const {
    std::ifstream in(PidFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  LlamaServerSettings Settings() {
    LlamaServerSettings settings;
    settings.Log = log_.Callback();
    settings.Clock = clock_;
    settings.StartProcess = [this](const ChildProcessStart& start, ChildProcess::LineHandler onLine) {
      // The server sees each line first; then the test may wait for it.
      auto process = ChildProcess::Start(start, [this, onLine](std::string_view line) {
        onLine(line);
        output_.Handler()(line);
      });
      std::lock_guard lock(mutex_);
      started_.push_back(process);
      return process;
    };
    return settings;
  }

  std::unique_ptr<LlamaServer> MakeServer(bool useGpu = false) { return MakeServer(useGpu, Settings()); }
  std::unique_ptr<LlamaServer> MakeServer(bool useGpu, LlamaServerSettings settings) {
    return std::make_unique<LlamaServer>(catalog_, folder_ / "Data", client_, useGpu, std::move(settings));
  }

  // Starts on the stand-in UI thread; the future holds the result or the exception.
  std::future<StartResult> Begin(LlamaServer& server, std::stop_token cancel = {}) {
    auto promise = std::make_shared<std::promise<StartResult>>();
    auto future = promise->get_future();
    ui_.Post([this, &server, cancel, promise] {
      StartDetached(Deliver(server, cancel, promise),
                    [promise](std::exception_ptr error) { promise->set_exception(error); });
    });
    return future;
  }

  // Waits for the start's end, moving the clock past each wait between health checks, never
  // ahead of the real time: a stand-in that is slow to start must not run into the time limit.
  StartResult Finish(std::future<StartResult>& future) {
    const auto interval = std::chrono::milliseconds(LlamaServer::kPollInterval / kTicksPerMillisecond);
    while (future.wait_for(interval) != std::future_status::ready) {
      if (clock_->WaitUntilArmedFor(LlamaServer::kPollInterval, std::chrono::milliseconds(0))) {
        clock_->Advance(LlamaServer::kPollInterval);
      }
    }
    return future.get();
  }

  StartResult Start(LlamaServer& server) {
    auto future = Begin(server);
    return Finish(future);
  }

  std::vector<std::shared_ptr<ChildProcess>> Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

  TempFolder folder_;
  TextCatalog catalog_{folder_ / "Models"};
  HttpClient client_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  LogLines log_;
  OutputLines output_;
  ThreadPool ui_{1, "Test UI"};

 private:
  Task<void> Deliver(LlamaServer& server, std::stop_token cancel, std::shared_ptr<std::promise<StartResult>> promise) {
    promise->set_value(co_await server.StartAsync(ui_, cancel));
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<ChildProcess>> started_;
};

}  // namespace pelmorant::testing
