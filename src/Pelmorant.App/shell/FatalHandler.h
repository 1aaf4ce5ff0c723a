#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pelmorant {

class PelmorantEngine;

// The last chance for an exception that no code caught, on any thread (std::terminate): it logs
// the failure and stops the engine, so that the virtual camera goes away and the camera is
// released even though the process ends right after.
//
// The engine stops on a thread of its own, never the pool, whose workers may be the stuck ones;
// the stop runs even when a quit is under way (the shutdown runs once, whoever starts it). A
// second fatal error only logs and then waits for the first one's stop before the process ends.
class FatalHandler {
 public:
  using Log = std::function<void(const std::string&)>;
  using EngineGetter = std::function<std::shared_ptr<PelmorantEngine>()>;

  // `quitting` is the program's quitting flag, set to 1 here.
  FatalHandler(Log log, std::atomic<int>& quitting, EngineGetter engine,
               std::chrono::milliseconds stopWait = std::chrono::seconds(5));
  // Uninstalls the handler when it is the installed one.
  ~FatalHandler();
  FatalHandler(const FatalHandler&) = delete;
  FatalHandler& operator=(const FatalHandler&) = delete;

  // Makes this handler the process's terminate handler. At most one is installed at a time;
  // the handler must outlive the process's last thread.
  void Install();

  // What the terminate handler does, for `failure` (empty when none is known); returns when the
  // process may end.
  void Handle(std::exception_ptr failure);

 private:
  [[noreturn]] static void OnTerminate();
  void StopEngine(const std::shared_ptr<PelmorantEngine>& engine);

  const Log log_;
  std::atomic<int>& quitting_;
  const EngineGetter engine_;
  const std::chrono::milliseconds stopWait_;

  std::atomic<bool> handling_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopDone_ = false;
};

}  // namespace pelmorant
