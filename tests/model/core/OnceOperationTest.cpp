#include "model/core/OnceOperation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"

namespace pelmorant {
namespace {

TEST(OnceOperationTest, RunsOnceHoweverManyStartItAndEveryWaiterSeesTheEnd) {
  ManualDispatcher work;
  OnceOperation operation;
  int runs = 0;
  EXPECT_TRUE(operation.Start(work, [&] { ++runs; }));
  EXPECT_FALSE(operation.Start(work, [&] { ++runs; }));
  EXPECT_TRUE(operation.Started());
  EXPECT_FALSE(operation.Finished());

  std::vector<std::string> seen;
  auto waiter = [&](std::string name) -> Task<> {
    co_await operation.WaitAsync(work);
    seen.push_back(std::move(name));
  };
  StartDetached(waiter("first"), nullptr);
  StartDetached(waiter("second"), nullptr);
  EXPECT_TRUE(seen.empty());
  work.RunPending();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(operation.Finished());
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
  operation.Wait();  // already ended: returns at once
}

TEST(OnceOperationTest, BlockingWaitersOnOtherThreadsAllReturnAfterTheOneRun) {
  ThreadPool pool(1);
  OnceOperation operation;
  std::atomic<int> runs{0};
  std::vector<std::thread> callers;
  for (int k = 0; k < 4; ++k) {
    callers.emplace_back([&] {
      operation.Start(pool, [&] { ++runs; });
      operation.Wait();
      EXPECT_TRUE(operation.Finished());
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(runs.load(), 1);
}

TEST(OnceOperationTest, ABoundedWaitEndsWithoutTheWorkOrWithItsOutcome) {
  ManualDispatcher work;
  OnceOperation operation;
  // Nothing waits on the clock here: the work is queued but not run, so the wait runs out.
  EXPECT_FALSE(operation.WaitFor(std::chrono::milliseconds(1)));
  operation.Start(work, [] { throw std::runtime_error("stuck"); });
  EXPECT_FALSE(operation.WaitFor(std::chrono::milliseconds(1)));
  work.RunPending();
  EXPECT_THROW(operation.WaitFor(std::chrono::hours(1)), std::runtime_error);

  OnceOperation succeeding;
  succeeding.Start(work, [] {});
  work.RunPending();
  EXPECT_TRUE(succeeding.WaitFor(std::chrono::milliseconds(0)));
}

TEST(OnceOperationTest, EveryWaiterReceivesTheFailure) {
  ManualDispatcher work;
  OnceOperation operation;
  operation.Start(work, [] { throw std::runtime_error("stuck"); });
  std::string awaited;
  auto waiter = [&]() -> Task<> {
    try {
      co_await operation.WaitAsync(work);
    } catch (const std::runtime_error& error) {
      awaited = error.what();
    }
  };
  StartDetached(waiter(), nullptr);
  work.RunPending();
  EXPECT_EQ(awaited, "stuck");
  EXPECT_THROW(operation.Wait(), std::runtime_error);
}

}  // namespace
}  // namespace pelmorant
