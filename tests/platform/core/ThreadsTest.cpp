#include "platform/core/Threads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace pelmorant {
namespace {

TEST(ThreadsTest, KernelNameKeepsFifteenBytesWithoutCuttingACharacter) {
  EXPECT_EQ(KernelThreadName("Pelmorant engine tick"), "Pelmorant engin");
  EXPECT_EQ(KernelThreadName("short"), "short");
  // "é" is two bytes at offsets 14 and 15: cutting at 15 would split it.
  EXPECT_EQ(KernelThreadName("Pelmorant Clip\xC3\xA9"), "Pelmorant Clip");
}

TEST(ThreadsTest, NamedThreadCarriesItsNameAndPriority) {
  std::promise<std::string> kernelName, fullName;
  {
    auto thread = StartNamedThread("Pelmorant face sensor", ThreadPriority::BelowNormal, [&](std::stop_token) {
      char buffer[16] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      kernelName.set_value(buffer);
      fullName.set_value(CurrentThreadName());
    });
  }
  EXPECT_EQ(kernelName.get_future().get(), "Pelmorant face ");
  EXPECT_EQ(fullName.get_future().get(), "Pelmorant face sensor");
}

TEST(ThreadsTest, PrioritiesMapToNiceValues) {
  EXPECT_EQ(NiceValueOf(ThreadPriority::Highest), -10);
  EXPECT_EQ(NiceValueOf(ThreadPriority::AboveNormal), -5);
  EXPECT_EQ(NiceValueOf(ThreadPriority::Normal), 0);
  EXPECT_EQ(NiceValueOf(ThreadPriority::BelowNormal), 5);
}

TEST(ThreadsTest, BoundedThreadStopsAndJoinsABodyThatEnds) {
  std::promise<std::string> name;
  BoundedThread thread("Bounded body", ThreadPriority::Normal, [&](std::stop_token stop) {
    name.set_value(CurrentThreadName());
    while (!stop.stop_requested()) std::this_thread::yield();
  });
  EXPECT_EQ(name.get_future().get(), "Bounded body");
  EXPECT_TRUE(thread.StopAndWait());
  EXPECT_TRUE(thread.StopAndWait());  // nothing runs any more
}

TEST(ThreadsTest, BoundedThreadLeavesABlockedBodyRunningAfterItsWait) {
  // The body owns its gate, so it may outlive the owner's wait without touching freed memory.
  auto gate = std::make_shared<std::promise<void>>();
  auto released = std::make_shared<std::promise<void>>();
  std::future<void> ended = released->get_future();
  {
    BoundedThread thread("Bounded blocked", ThreadPriority::Normal,
                         [open = gate->get_future().share(), released](std::stop_token) {
                           open.wait();
                           released->set_value();
                         });
    EXPECT_FALSE(thread.StopAndWait(std::chrono::milliseconds(1)));
  }
  gate->set_value();
  ended.wait();
}

TEST(ThreadsTest, BoundedThreadStoppedFromItsOwnThreadLetsTheBodyEndOnItsOwn) {
  std::promise<void> ownerReady;
  std::promise<std::pair<bool, bool>> stopped;  // what StopAndWait returned, and the stop request
  auto outcome = stopped.get_future();
  BoundedThread thread;
  thread = BoundedThread("Bounded self stop", ThreadPriority::Normal,
                         [&, ready = ownerReady.get_future().share()](std::stop_token stop) {
                           ready.wait();
                           // Waiting for itself would never end; an hour makes a hang plain.
                           const bool ended = thread.StopAndWait(std::chrono::hours(1));
                           stopped.set_value({ended, stop.stop_requested()});
                         });
  ownerReady.set_value();
  EXPECT_EQ(outcome.get(), std::make_pair(false, true));
  EXPECT_FALSE(thread.IsStarted());
}

}  // namespace
}  // namespace pelmorant
