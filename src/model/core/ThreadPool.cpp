#include "model/core/ThreadPool.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Threads.h"

namespace pelmorant {
namespace {
thread_local const ThreadPool* t_currentPool = nullptr;
}

ThreadPool::ThreadPool(int threadCount, std::string name) {
  if (threadCount < 1) throw std::invalid_argument("threadCount");
  workers_.reserve(static_cast<std::size_t>(threadCount));
  for (int i = 0; i < threadCount; ++i) {
    workers_.push_back(StartNamedThread(name, ThreadPriority::Normal, [this, state = state_](std::stop_token) {
      t_currentPool = this;
      Work(*state);
    }));
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->posted.notify_all();
  for (std::jthread& worker : workers_) {
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
  }
  workers_.clear();  // joins the others
}

void ThreadPool::Post(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(work));
  }
  state_->posted.notify_one();
}

bool ThreadPool::IsPoolThread() const { return t_currentPool == this; }

void ThreadPool::Work(State& state) {
  std::unique_lock lock(state.mutex);
  for (;;) {
    state.posted.wait(lock, [&] { return state.stopping || !state.queue.empty(); });
    if (state.queue.empty()) return;  // stopping and drained
    std::function<void()> work = std::move(state.queue.front());
    state.queue.pop_front();
    lock.unlock();
    work();
    work = nullptr;  // what the work holds is let go before the lock is taken again
    lock.lock();
  }
}

}  // namespace pelmorant
