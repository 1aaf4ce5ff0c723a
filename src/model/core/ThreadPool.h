#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/core/Executor.h"

namespace pelmorant {

// A fixed set of named worker threads running posted work in order of posting.
// Destruction runs what is still queued (including work that queued work posts), then joins
// the workers; nothing may be posted once the destructor has returned. A pool whose last owner
// lets go on one of its own threads (posted work that held it ends there) leaves that thread to
// finish the queue by itself instead of joining it.
class ThreadPool final : public IExecutor {
 public:
  explicit ThreadPool(int threadCount, std::string name = "Pelmorant pool");
  ~ThreadPool() override;

  void Post(std::function<void()> work) override;
  // True on one of this pool's threads.
  bool IsPoolThread() const;
  int ThreadCount() const { return static_cast<int>(workers_.size()); }

 private:
  // What the workers share with the pool; each holds it, so a worker outliving the pool (see above)
  // still has its queue.
  struct State {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
  };
  static void Work(State& state);

  const std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::jthread> workers_;
};

}  // namespace pelmorant
