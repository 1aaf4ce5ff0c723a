/*
 * Waits a bounded time for the engine to stop before an unhandled exception ends the process.
 * OnTerminate finds the handler through one global pointer and aborts once Handle returns; the
 * first thread in Handle stops the engine, and later ones wait on the condition variable until it
 * has finished.
 */
#include "Pelmorant.App/shell/FatalHandler.h"

#include <cstdlib>
#include <thread>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/ExceptionText.h"
#include "platform/core/Threads.h"

namespace pelmorant {
namespace {

std::atomic<FatalHandler*> installedFatalHandler{nullptr};

// Runs each posted piece of work on a new thread of its own.
class FatalStopThread final : public IExecutor {
 public:
  void Post(std::function<void()> work) override {
    std::thread([work = std::move(work)] {
      NameCurrentThread("Pelmorant fatal stop");
      work();
    }).detach();
  }
};

}  // namespace

FatalHandler::FatalHandler(Log log, std::atomic<int>& quitting, EngineGetter engine, std::chrono::milliseconds stopWait)
    : log_(std::move(log)), quitting_(quitting), engine_(std::move(engine)), stopWait_(stopWait) {}

FatalHandler::~FatalHandler() {
  FatalHandler* self = this;
  // Clears the pointer only while it still names this handler, so a handler installed later stays
  // in place.
  installedFatalHandler.compare_exchange_strong(self, nullptr);
}

void FatalHandler::Install() {
  installedFatalHandler.store(this);
  std::set_terminate(&FatalHandler::OnTerminate);
}

void FatalHandler::OnTerminate() {
  if (FatalHandler* handler = installedFatalHandler.load()) handler->Handle(std::current_exception());
  std::abort();
}

void FatalHandler::Handle(std::exception_ptr failure) {
  log_("Fatal unhandled exception: " + (failure ? DescribeException(failure) : std::string("(no exception)")));
  quitting_.exchange(1);
  if (handling_.exchange(true)) {
    // A second fatal error: ending the process now would cut the first one's stop short.
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopDone_; });
    return;
  }
  if (const std::shared_ptr<PelmorantEngine> engine = engine_()) StopEngine(engine);
  {
    // The flag is set under the mutex, so that a thread between its check and its wait cannot miss
    // the notification.
    std::lock_guard lock(mutex_);
    stopDone_ = true;
  }
  stopped_.notify_all();
}

void FatalHandler::StopEngine(const std::shared_ptr<PelmorantEngine>& engine) {
  // Static, because a stop that outlasts the wait may still need its executor.
  static FatalStopThread stopThread;
  try {
    if (engine->DisposeOn(stopThread).WaitFor(stopWait_)) {
      log_("Engine stopped after the fatal error: virtual camera removed, Live Source released.");
    } else {
      log_("Engine did not stop within 5 s of the fatal error.");
    }
  } catch (...) {
    // Swallowed here, so that Handle still sets the flag that releases the waiting threads.
    log_("Stopping the engine after the fatal error failed: " + DescribeException(std::current_exception()));
  }
}

}  // namespace pelmorant
