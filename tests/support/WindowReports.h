#pragma once

// What a window running on its own thread reports (events and log lines), for a test to wait on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pelmorant::testing {

struct WindowReports {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::vector<std::string> Events;
  std::vector<std::string> Log;

  void Add(std::vector<std::string> WindowReports::*list, std::string line) {
    {
      std::lock_guard lock(Mutex);
      (this->*list).push_back(std::move(line));
    }
    Changed.notify_all();
  }
  // Waits until `done` holds (under the lock); false after 20 s.
  template <typename Done>
  bool WaitUntil(Done done) {
    std::unique_lock lock(Mutex);
    return Changed.wait_for(lock, std::chrono::seconds(20), done);
  }
  std::vector<std::string> TakeEvents() {
    std::lock_guard lock(Mutex);
    return std::exchange(Events, {});
  }
};

}  // namespace pelmorant::testing
