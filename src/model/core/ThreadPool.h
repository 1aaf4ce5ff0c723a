#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/core/Executor.h"

namespace pelmorant {

// A fixed set of named worker threads running posted work in order of posting.
// Destruction runs what is still queued (including work that queued work posts), then joins
// the workers; nothing may be posted once the destructor has returned.
class ThreadPool final : public IExecutor {
 public:
  explicit ThreadPool(int threadCount, std::string name = "Pelmorant pool");
  ~ThreadPool() override;

  void Post(std::function<void()> work) override;
  // True on one of this pool's threads.
  bool IsPoolThread() const;
  int ThreadCount() const { return static_cast<int>(workers_.size()); }

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace pelmorant
