#include "engine/camera/PendingEvents.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace pelmorant {
namespace {

TEST(PendingEventsTest, ActionsRunInTheOrderQueuedOnceEach) {
  Mutex tickLock;
  PendingEvents pending(tickLock);
  std::vector<std::string> ran;
  {
    MutexLock lock(tickLock);
    pending.Queue(tickLock, [&] { ran.push_back("state"); });
    pending.Queue(tickLock, [&] { ran.push_back("status"); });
  }
  pending.RunPending();
  {
    MutexLock lock(tickLock);
    pending.Queue(tickLock, [&] { ran.push_back("later"); });
  }
  pending.RunPending();
  pending.RunPending();
  EXPECT_EQ(ran, (std::vector<std::string>{"state", "status", "later"}));
}

TEST(PendingEventsTest, ActionsRunWithTheTickLockFreeForOtherThreads) {
  Mutex tickLock;
  PendingEvents pending(tickLock);
  bool otherThreadGotTheLock = false;
  {
    MutexLock lock(tickLock);
    pending.Queue(tickLock, [&] {
      // Another thread (say a reader of the engine's state) must get the tick lock now.
      otherThreadGotTheLock = std::async(std::launch::async, [&] {
                                MutexLock lock(tickLock);
                                return true;
                              }).get();
    });
  }
  pending.RunPending();
  EXPECT_TRUE(otherThreadGotTheLock);
}

TEST(PendingEventsTest, AnActionMayQueueAndRunMoreOnTheSameThread) {
  Mutex tickLock;
  PendingEvents pending(tickLock);
  std::vector<int> ran;
  {
    MutexLock lock(tickLock);
    pending.Queue(tickLock, [&] {
      ran.push_back(1);
      {
        MutexLock again(tickLock);
        pending.Queue(tickLock, [&] { ran.push_back(2); });
      }
      pending.RunPending();
    });
  }
  pending.RunPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace pelmorant
