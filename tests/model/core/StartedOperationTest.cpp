#include "model/core/StartedOperation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/AsyncEvent.h"
#include "model/core/Cancellation.h"
#include "model/core/ManualDispatcher.h"

namespace pelmorant {
namespace {

// Work that waits for the test's gate, then ends well or throws.
Task<> GatedWork(AsyncEvent& gate, IExecutor& ui, int& runs, bool fail) {
  ++runs;
  co_await gate.WaitAsync(ui);
  if (fail) throw std::runtime_error("the work failed");
}

Task<> JoinInto(std::shared_ptr<StartedOperation> operation, IExecutor& ui, std::vector<std::string>& seen,
                std::string name, std::stop_token token = {}) {
  try {
    co_await operation->JoinAsync(ui, token);
    seen.push_back(name + " ended");
  } catch (const OperationCanceled&) {
    seen.push_back(name + " stopped waiting");
  } catch (const std::exception& error) {
    seen.push_back(name + ": " + error.what());
  }
}

TEST(StartedOperationTest, RunsAtOnceAndEveryJoinerSeesTheOneEnd) {
  for (const bool fail : {false, true}) {
    ManualDispatcher ui;
    AsyncEvent gate;
    int runs = 0;
    const auto operation = StartedOperation::Start(GatedWork(gate, ui, runs, fail));
    EXPECT_EQ(runs, 1) << "started before anyone joins";
    std::vector<std::string> seen;
    StartDetached(JoinInto(operation, ui, seen, "first"), nullptr);
    StartDetached(JoinInto(operation, ui, seen, "second"), nullptr);
    ui.RunPending();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(operation->Done());
    gate.Set();
    ui.RunUntil([&] { return seen.size() == 2; });
    EXPECT_TRUE(operation->Done());
    const std::string outcome = fail ? ": the work failed" : " ended";
    EXPECT_EQ(seen, (std::vector<std::string>{"first" + outcome, "second" + outcome}));
    // A joiner after the end gets the same outcome at once.
    StartDetached(JoinInto(operation, ui, seen, "late"), nullptr);
    EXPECT_EQ(seen.back(), "late" + outcome);
    EXPECT_EQ(runs, 1);
  }
}

// Awaits a join that alone holds the operation.
Task<> AwaitJoin(Task<> join, bool& ended) {
  co_await std::move(join);
  ended = true;
}

TEST(StartedOperationTest, AJoinOutlivesTheOperationsOtherOwners) {
  ManualDispatcher ui;
  AsyncEvent gate;
  int runs = 0;
  auto operation = StartedOperation::Start(GatedWork(gate, ui, runs, false));
  bool ended = false;
  StartDetached(AwaitJoin(operation->JoinAsync(ui), ended), nullptr);
  // The owner lets go while the join waits, as a new start replaces one that ended.
  operation.reset();
  gate.Set();
  ui.RunUntil([&] { return ended; });
  EXPECT_TRUE(ended);
}

TEST(StartedOperationTest, AStoppedJoinEndsItsWaitButNotTheWork) {
  ManualDispatcher ui;
  AsyncEvent gate;
  int runs = 0;
  const auto operation = StartedOperation::Start(GatedWork(gate, ui, runs, false));
  std::stop_source stop;
  std::vector<std::string> seen;
  StartDetached(JoinInto(operation, ui, seen, "impatient", stop.get_token()), nullptr);
  stop.request_stop();
  ui.RunUntil([&] { return !seen.empty(); });
  EXPECT_EQ(seen, std::vector<std::string>{"impatient stopped waiting"});
  EXPECT_FALSE(operation->Done());
  gate.Set();
  ui.RunUntil([&] { return operation->Done(); });
}

TEST(StartedOperationTest, ACompletedOperationIsDone) {
  ManualDispatcher ui;
  const auto operation = StartedOperation::Completed();
  EXPECT_TRUE(operation->Done());
  std::vector<std::string> seen;
  StartDetached(JoinInto(operation, ui, seen, "joiner"), nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"joiner ended"});
}

}  // namespace
}  // namespace pelmorant
