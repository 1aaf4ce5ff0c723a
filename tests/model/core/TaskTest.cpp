#include "model/core/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "model/core/AsyncEvent.h"
#include "model/core/Cancellation.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"

namespace pelmorant {
namespace {

enum class Where { Dispatcher, Pool, Elsewhere };

class TaskTest : public ::testing::Test {
 public:
  Where Here() const {
    if (dispatcher.HasThreadAccess()) return Where::Dispatcher;
    if (pool.IsPoolThread()) return Where::Pool;
    return Where::Elsewhere;
  }

  // Runs `task` to its end while this (the dispatcher's) thread serves the dispatcher; its
  // failure, if any, lands in `failure`.
  template <typename T>
  void RunOnDispatcher(Task<T> task, std::exception_ptr& failure) {
    bool done = false;
    StartDetached(Finish(std::move(task), this, &failure, &done), [](std::exception_ptr) {});
    dispatcher.RunUntil([&] { return done; });
  }

  template <typename T>
  static Task<void> Finish(Task<T> task, TaskTest* self, std::exception_ptr* failure, bool* done) {
    try {
      co_await std::move(task);
    } catch (...) {
      *failure = std::current_exception();
    }
    co_await ResumeOn(self->dispatcher);
    *done = true;
  }

  ManualDispatcher dispatcher;
  ThreadPool pool{2};
};

Task<int> AddOnPool(IExecutor& pool, int a, int b) {
  co_await ResumeOn(pool);
  co_return a + b;
}

TEST_F(TaskTest, HopsBetweenPoolAndDispatcherOnTheRightThreads) {
  std::vector<Where> trace;
  auto hops = [](TaskTest* self, std::vector<Where>* out) -> Task<void> {
    out->push_back(self->Here());
    co_await ResumeOn(self->pool);
    out->push_back(self->Here());
    co_await ResumeOn(self->dispatcher);
    out->push_back(self->Here());
    const int sum = co_await AddOnPool(self->pool, 2, 3);
    EXPECT_EQ(sum, 5);
    out->push_back(self->Here());
    co_await ResumeOn(self->dispatcher);
    out->push_back(self->Here());
  };
  std::exception_ptr failure;
  RunOnDispatcher(hops(this, &trace), failure);
  EXPECT_FALSE(failure);
  EXPECT_EQ(trace,
            (std::vector<Where>{Where::Dispatcher, Where::Pool, Where::Dispatcher, Where::Pool, Where::Dispatcher}));
}

TEST_F(TaskTest, ExceptionCrossesAHopToTheAwaiter) {
  auto failsOnPool = [](IExecutor& pool) -> Task<int> {
    co_await ResumeOn(pool);
    throw std::runtime_error("decoder failed");
  };
  auto awaiter = [](TaskTest* self, Task<int> inner, std::string* caught, Where* where) -> Task<void> {
    try {
      co_await std::move(inner);
    } catch (const std::runtime_error& e) {
      *caught = e.what();
      *where = self->Here();
    }
  };
  std::string caught;
  Where where = Where::Elsewhere;
  std::exception_ptr failure;
  RunOnDispatcher(awaiter(this, failsOnPool(pool), &caught, &where), failure);
  EXPECT_FALSE(failure);
  EXPECT_EQ(caught, "decoder failed");
  EXPECT_EQ(where, Where::Pool);  // the awaiter resumes where the failing task ended
}

TEST_F(TaskTest, SyncWaitReturnsValueOrRethrows) {
  EXPECT_EQ(SyncWait(AddOnPool(pool, 40, 2)), 42);
  auto fails = []() -> Task<void> {
    throw std::logic_error("bad");
    co_return;
  };
  EXPECT_THROW(SyncWait(fails()), std::logic_error);
}

TEST_F(TaskTest, CancelledWaitEndsAsOperationCanceled) {
  AsyncEvent never;
  std::stop_source stop;
  auto waits = [](TaskTest* self, AsyncEvent* e, std::stop_token token, Where* resumedOn) -> Task<void> {
    try {
      co_await e->WaitAsync(self->dispatcher, token);
    } catch (const OperationCanceled&) {
      *resumedOn = self->Here();
      throw;
    }
  };
  Where resumedOn = Where::Elsewhere;
  std::jthread canceller([&] { stop.request_stop(); });
  std::exception_ptr failure;
  RunOnDispatcher(waits(this, &never, stop.get_token(), &resumedOn), failure);
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), OperationCanceled);
  EXPECT_EQ(resumedOn, Where::Dispatcher);
}

TEST_F(TaskTest, SetEventResumesWaitersAndLaterWaitersPassStraightThrough) {
  AsyncEvent ready;
  auto waits = [](TaskTest* self, AsyncEvent* e, int* resumed) -> Task<void> {
    co_await e->WaitAsync(self->dispatcher);
    ++*resumed;
  };
  int resumed = 0;
  std::jthread setter([&] { ready.Set(); });
  std::exception_ptr failure;
  RunOnDispatcher(waits(this, &ready, &resumed), failure);
  RunOnDispatcher(waits(this, &ready, &resumed), failure);
  EXPECT_FALSE(failure);
  EXPECT_EQ(resumed, 2);
}

TEST_F(TaskTest, AlreadyCancelledTokenThrowsWithoutWaiting) {
  AsyncEvent never;
  std::stop_source stop;
  stop.request_stop();
  auto waits = [](TaskTest* self, AsyncEvent* e, std::stop_token token) -> Task<void> {
    co_await e->WaitAsync(self->dispatcher, token);
  };
  EXPECT_THROW(SyncWait(waits(this, &never, stop.get_token())), OperationCanceled);
}

TEST_F(TaskTest, RacingSetAndCancelResumeEachWaiterExactlyOnce) {
  constexpr int kRounds = 200;
  std::atomic<int> completed = 0, cancelled = 0;
  for (int i = 0; i < kRounds; ++i) {
    AsyncEvent event;
    std::stop_source stop;
    auto waits = [](IExecutor& pool, AsyncEvent* e, std::stop_token token, std::atomic<int>* ok,
                    std::atomic<int>* canc) -> Task<void> {
      try {
        co_await e->WaitAsync(pool, token);
        ++*ok;
      } catch (const OperationCanceled&) {
        ++*canc;
      }
    };
    std::jthread a([&] { event.Set(); });
    std::jthread b([&] { stop.request_stop(); });
    SyncWait(waits(pool, &event, stop.get_token(), &completed, &cancelled));
  }
  EXPECT_EQ(completed + cancelled, kRounds);
}

TEST(ThreadPoolTest, RunsQueuedWorkBeforeItIsDestroyed) {
  std::atomic<int> ran = 0;
  {
    ThreadPool pool(3);
    for (int i = 0; i < 100; ++i) pool.Post([&] { ++ran; });
  }
  EXPECT_EQ(ran, 100);
  EXPECT_THROW(ThreadPool(0), std::invalid_argument);
}

TEST(ThreadPoolTest, APoolLetGoOnItsOwnThreadFinishesTheQueueThere) {
  // The last owner of the pool is posted work that lets go of it when it ends, after more work.
  struct LastOwner {
    std::shared_ptr<ThreadPool> Pool;
    std::promise<void>* Released = nullptr;
    ~LastOwner() {
      Pool.reset();
      Released->set_value();
    }
  };
  std::promise<void> released, ranAfter;
  auto pool = std::make_shared<ThreadPool>(1, "self release");
  auto owner = std::make_shared<LastOwner>();
  owner->Pool = pool;
  owner->Released = &released;
  pool->Post([owner = std::move(owner)] {});
  pool->Post([&] { ranAfter.set_value(); });
  pool.reset();
  released.get_future().wait();
  // The thread, left to itself, still runs what was queued behind the work that let go.
  ranAfter.get_future().wait();
}

TEST(CancellationTest, ThrowIfCancellationRequested) {
  std::stop_source stop;
  EXPECT_NO_THROW(ThrowIfCancellationRequested(stop.get_token()));
  stop.request_stop();
  EXPECT_THROW(ThrowIfCancellationRequested(stop.get_token()), OperationCanceled);
}

}  // namespace
}  // namespace pelmorant
