#pragma once

#include <cstdint>
#include <functional>

#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/time/Clock.h"

namespace pelmorant {

// Deleting a media job's output that another process may still hold for a moment.
namespace FileDeletion {

inline constexpr int kAttempts = 20;
// 50 ms between attempts, in 100-ns ticks.
inline constexpr std::int64_t kRetryDelay = 500'000;

// True for the errno values of a delete that may succeed a moment later: the file is busy,
// the disk had an I/O error, or access was refused.
bool IsPassing(int error);

// Runs `deleteOnce` until it returns; a PlatformError with a passing errno is tried again
// kRetryDelay later on `clock`'s timer (no thread waits), at most kAttempts times in all, and
// after the last one the deletion gives up silently. Any other failure propagates. Continues
// on `resumeOn` after a wait.
Task<void> DeleteWithRetries(std::function<void()> deleteOnce, IClock& clock, IExecutor& resumeOn);

}  // namespace FileDeletion

}  // namespace pelmorant
