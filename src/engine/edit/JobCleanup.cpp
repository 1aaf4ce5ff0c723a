#include "engine/edit/JobCleanup.h"

#include "engine/edit/EditEngine.h"

namespace pelmorant {

Task<void> DeleteOutputAndRethrow(std::exception_ptr failure, std::filesystem::path output, IClock& clock,
                                  IExecutor& resumeOn) {
  // A named task: g++ 12 may destroy temporaries of a co_await twice.
  Task<void> deletion = EditEngine::TryDeleteAsync(std::move(output), clock, resumeOn);
  co_await std::move(deletion);
  std::rethrow_exception(failure);
}

}  // namespace pelmorant
