/*
 * Retries a delete while its error looks temporary.
 */
#include "engine/edit/FileDeletion.h"

#include <cerrno>

#include "platform/core/PlatformError.h"

namespace pelmorant::FileDeletion {

bool IsPassing(int error) { return error == EBUSY || error == EIO || error == EACCES || error == EPERM; }

Task<void> DeleteWithRetries(std::function<void()> deleteOnce, IClock& clock, IExecutor& resumeOn) {
  for (int attempt = 1;; ++attempt) {
    try {
      deleteOnce();
      co_return;
    } catch (const PlatformError& error) {
      if (!IsPassing(error.Code())) throw;
      // The last attempt skips the delay, so 20 attempts have 19 waits, 950 ms in all.
      if (attempt == kAttempts) co_return;
    }
    // Stands outside the handler because C++ forbids co_await in a catch block.
    co_await clock.DelayAsync(kRetryDelay, resumeOn);
  }
}

}  // namespace pelmorant::FileDeletion
