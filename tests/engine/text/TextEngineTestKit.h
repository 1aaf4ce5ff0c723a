#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/text/ITextServer.h"
#include "model/core/Cancellation.h"
#include "model/core/RunOffThread.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "model/rewrite/ITextEngine.h"

namespace pelmorant::testing {

// A language-model server that is already there: it reports running or not, hands out a fixed
// endpoint, or holds every start until it is cancelled.
class FakeTextServer final : public ITextServer {
 public:
  explicit FakeTextServer(TextEndpoint endpoint) : StartResult(Result<TextEndpoint>::Success(std::move(endpoint))) {}

  bool IsRunning() override { return Running; }
  Task<Result<TextEndpoint>> StartAsync(IExecutor& resumeOn, std::stop_token cancel) override {
    if (HoldStarts) {
      std::function<bool()> hold = [this, cancel]() -> bool {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, cancel, [] { return false; });
        throw OperationCanceled();
      };
      co_await RunOffThread<bool>(pool_, resumeOn, std::move(hold));
    }
    Running = true;
    co_return StartResult;
  }
  void MarkUsed() override { ++MarkedUsed; }

  // Waits until a start is being held.
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ > 0; });
  }

  bool Running = true;
  bool HoldStarts = false;
  std::atomic<int> MarkedUsed{0};
  Result<TextEndpoint> StartResult;

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int held_ = 0;
  ThreadPool pool_{1, "Fake start"};
};

// Status texts as they arrive, each with whether it came on the expected thread.
class StatusLog {
 public:
  explicit StatusLog(const ThreadPool& thread) : thread_(thread) {}
  TextStatus Callback() {
    return [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      texts_.push_back(text);
      if (!thread_.IsPoolThread()) ++offThread_;
    };
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  int OffThread() const {
    std::lock_guard lock(mutex_);
    return offThread_;
  }

 private:
  const ThreadPool& thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  int offThread_ = 0;
};

// Runs one question from `ui` and hands back its result, with whether it ended on `ui`.
struct AskedOnUi {
  Result<TextAnswer> Answer;
  bool EndedOnUi = false;
};
inline std::future<AskedOnUi> AskOn(ThreadPool& ui, ITextEngine& engine, TextAsk ask, std::string busy,
                                    TextStatus status, std::stop_token cancel = {}) {
  auto promise = std::make_shared<std::promise<AskedOnUi>>();
  auto future = promise->get_future();
  ui.Post([&ui, &engine, ask = std::move(ask), busy = std::move(busy), status = std::move(status), cancel, promise] {
    auto deliver = [](ThreadPool& ui, ITextEngine& engine, TextAsk ask, std::string busy, TextStatus status,
                      std::stop_token cancel, std::shared_ptr<std::promise<AskedOnUi>> promise) -> Task<void> {
      auto answer = co_await engine.AskAsync(std::move(ask), std::move(busy), std::move(status), ui, cancel);
      promise->set_value(AskedOnUi{std::move(answer), ui.IsPoolThread()});
    };
    StartDetached(deliver(ui, engine, ask, busy, status, cancel, promise),
                  [promise](std::exception_ptr error) { promise->set_exception(error); });
  });
  return future;
}

}  // namespace pelmorant::testing
