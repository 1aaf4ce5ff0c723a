/*
 * Checks how a failing file deletion is tried again, without real files or real waiting. A delete
 * that fails a set number of times runs under a manual clock and dispatcher, and the number of
 * attempts and the final outcome are compared with a table.
 */
#include "engine/edit/FileDeletion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <optional>

#include "model/core/ManualDispatcher.h"
#include "platform/core/PlatformError.h"
#include "support/ManualClock.h"

namespace pelmorant {
namespace {

// Runs DeleteWithRetries over a delete that fails `failures` times with `error`, moving the
// clock on by the retry delay while it waits; returns the attempts made and what it ended with.
struct DeletionRun {
  int Attempts = 0;
  // Null when the deletion ended normally, which includes giving up after the last try.
  std::exception_ptr Failure;
};

DeletionRun RunFileDeletion(int failures, int error) {
  testing::ManualClock clock;
  ManualDispatcher dispatcher;
  DeletionRun run;
  bool done = false;
  auto deleteOnce = [&] {
    if (++run.Attempts <= failures) throw PlatformError("unlink", error);
  };
  StartDetached(
      [](std::function<void()> deleteOnce, IClock& clock, IExecutor& resumeOn, bool& done) -> Task<void> {
        Task<void> deletion = FileDeletion::DeleteWithRetries(std::move(deleteOnce), clock, resumeOn);
        co_await std::move(deletion);
        done = true;
      }(deleteOnce, clock, dispatcher, done),
      [&](std::exception_ptr failure) {
        run.Failure = failure;
        done = true;
      });
  while (!done) {
    // The wait must be armed before the clock moves, or the advance would be lost on it.
    EXPECT_TRUE(clock.WaitUntilArmedFor(FileDeletion::kRetryDelay));
    clock.Advance(FileDeletion::kRetryDelay);
    dispatcher.RunPending();
  }
  return run;
}

TEST(FileDeletionTest, PassingFailuresAreTriedAgainUpToTwentyTimes) {
  // With 19 failures the 20th try succeeds; with 100 it stops at 20 without an error. EISDIR and
  // ENOSPC fail at once.
  const struct {
    int failures;
    int error;
    int attempts;
    bool fails;
  } cases[] = {
      {0, EBUSY, 1, false},    {3, EBUSY, 4, false}, {1, EIO, 2, false},
      {1, EACCES, 2, false},   {1, EPERM, 2, false}, {19, EBUSY, 20, false},
      {100, EBUSY, 20, false}, {1, EISDIR, 1, true}, {1, ENOSPC, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.failures << " failures with errno " << c.error);
    const DeletionRun run = RunFileDeletion(c.failures, c.error);
    EXPECT_EQ(run.Attempts, c.attempts);
    EXPECT_EQ(run.Failure != nullptr, c.fails);
  }
}

}  // namespace
}  // namespace pelmorant
