#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace pelmorant {

enum class ThreadPriority { Normal, Highest, AboveNormal, BelowNormal };

// Names the calling thread (the kernel keeps 15 bytes, cut on a character boundary; the
// full name stays readable through CurrentThreadName) and maps its priority to a nice value:
// Highest -10, AboveNormal -5, BelowNormal 5. A refused priority raise is ignored.
void NameCurrentThread(const std::string& name, ThreadPriority priority = ThreadPriority::Normal);

// The full name given to the calling thread, or empty.
const std::string& CurrentThreadName();

// The operating system's number of the calling thread (its thread id), the same for its life.
std::uint32_t CurrentThreadNumber();

// Starts a named thread running `body` with its stop token.
std::jthread StartNamedThread(std::string name, ThreadPriority priority, std::function<void(std::stop_token)> body);

// A named thread whose owner asks it to stop and then waits for it a bounded time. A thread
// that has not ended by then is left to end on its own: its body must share ownership of
// everything it still touches, so that the owner may go on and free its own state.
class BoundedThread {
 public:
  BoundedThread() = default;
  BoundedThread(std::string name, ThreadPriority priority, std::function<void(std::stop_token)> body);
  // Stops and waits at most kDefaultWait.
  ~BoundedThread();
  BoundedThread(BoundedThread&&) = default;
  // Stops and waits for the thread held so far (at most kDefaultWait), then takes the other's.
  BoundedThread& operator=(BoundedThread&& other);

  static constexpr std::chrono::seconds kDefaultWait{2};

  // Requests the stop and waits at most `wait` for the body to return. True when it returned
  // (or no thread runs); false when the thread was left running. Called from the thread itself
  // it requests the stop and returns false at once: the body ends on its own.
  bool StopAndWait(std::chrono::steady_clock::duration wait = kDefaultWait);

  // Waits without limit for a body that ends by itself, without asking it to stop.
  void Join();

  // True from the start until StopAndWait or a move took the thread away.
  bool IsStarted() const { return thread_.joinable(); }

 private:
  struct Ending {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };

  std::stop_source stop_;
  std::shared_ptr<Ending> ending_;
  std::thread thread_;
};

// The nice value a priority maps to.
int NiceValueOf(ThreadPriority priority);

// The first at most 15 bytes of a name, not cutting a UTF-8 sequence.
std::string KernelThreadName(const std::string& name);

}  // namespace pelmorant
