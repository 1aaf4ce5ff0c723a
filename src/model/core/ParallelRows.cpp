#include "model/core/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace pelmorant {
namespace {

// One ParallelRows call, shared with the helpers it posts: a helper that starts after the call
// returned finds no chunk left and never touches the work.
class RowChunks {
 public:
  RowChunks(std::int32_t count, std::int32_t chunkRows, const std::function<void(std::int32_t)>& work)
      : count_(count), chunkRows_(chunkRows), chunks_((count + chunkRows - 1) / chunkRows), work_(&work) {}

  std::int32_t Chunks() const { return chunks_; }

  // Claims and runs chunks until none is left.
  void RunChunks() {
    for (;;) {
      const std::int32_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks_) return;
      std::exception_ptr failure;
      if (!failed_.load(std::memory_order_relaxed)) {
        const std::int32_t end = std::min(count_, (chunk + 1) * chunkRows_);
        try {
          for (std::int32_t row = chunk * chunkRows_; row < end; ++row) (*work_)(row);
        } catch (...) {
          failure = std::current_exception();
          failed_.store(true, std::memory_order_relaxed);
        }
      }
      std::lock_guard lock(mutex_);
      if (failure && !failure_) failure_ = failure;
      if (++ended_ == chunks_) allEnded_.notify_all();
    }
  }

  // Waits until every chunk has ended, then rethrows the first failure.
  void WaitAndRethrow() {
    std::unique_lock lock(mutex_);
    allEnded_.wait(lock, [&] { return ended_ == chunks_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  const std::int32_t count_, chunkRows_, chunks_;
  const std::function<void(std::int32_t)>* work_;
  std::atomic<std::int32_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;  // guards ended_ and failure_
  std::condition_variable allEnded_;
  std::int32_t ended_ = 0;
  std::exception_ptr failure_;
};

}  // namespace

void ParallelRows(ThreadPool& pool, std::int32_t count, const std::function<void(std::int32_t row)>& work) {
  if (count <= 0) return;
  const std::int32_t workers = pool.ThreadCount() + 1;
  // About four chunks a thread: small enough to even out uneven rows, large enough that claiming
  // costs nothing.
  const std::int32_t chunkRows = std::max<std::int32_t>(1, count / (4 * workers));
  const auto chunks = std::make_shared<RowChunks>(count, chunkRows, work);
  const std::int32_t helpers = std::min(workers - 1, chunks->Chunks() - 1);
  for (std::int32_t i = 0; i < helpers; ++i) pool.Post([chunks] { chunks->RunChunks(); });
  chunks->RunChunks();
  chunks->WaitAndRethrow();
}

ThreadPool& PixelPool() {
  static ThreadPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), "Pelmorant pixels");
  return pool;
}

}  // namespace pelmorant
